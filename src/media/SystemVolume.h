#pragma once

// Master volume of the default output, 0 to 100; 0 when it is muted, 50 when there is no sound
// server or it does not answer. Callers treat anything below 1 as "the system sound is muted".
int GetSystemVolume();
