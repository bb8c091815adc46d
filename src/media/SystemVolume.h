#pragma once

#include <cstdint>

// Master volume of the default output, 0 to 100; 0 when it is muted, 50 when there is no sound
// server or it does not answer. Callers treat anything below 1 as "the system sound is muted".
int GetSystemVolume();

// The answer for one output: muted wins over any level; a level above the server's normal
// level (servers allow boosting) still reads as 100.
int OutputVolumePercent(bool muted, uint32_t level, uint32_t normalLevel);
