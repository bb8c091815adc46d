#pragma once

// Makes the skins' text-to-speech controls ("TextToAudioEditUI") known to the program's control
// factory. The program calls it once before the first skin is built.
void RegisterTtsControls();
