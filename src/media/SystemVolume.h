#pragma once

#include <cstdint>

// Master volume of the default output, 0 to 100; 0 when it is muted, 50 when there is no sound
// server or it does not answer. Callers treat anything below 1 as "the system sound is muted".
//
// The callers are the window's: the answer given is the last one the server gave, and the server
// is asked again on a thread of its own for the next call. Before the first answer a call waits
// for it a few hundredths of a second at the most (50 when it has not come), so a server that
// takes the connection and never answers costs the caller no more than that.
int GetSystemVolume();
// Asks the server now, on that thread, so that the first call finds an answer waiting.
void AskSystemVolume();
// The server's answer, waited for on this thread; for the thread that asks and for tests.
int ReadSystemVolume();

// The answer for one output: muted wins over any level; a level above the server's normal
// level (servers allow boosting) still reads as 100.
int OutputVolumePercent(bool muted, uint32_t level, uint32_t normalLevel);
