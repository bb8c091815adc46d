#pragma once

// Makes the skins' text-to-speech controls ("TextToAudioEditUI", the page "TextToAudioPage")
// known to the program's control factory and page registry, and hands the window manager the
// openers of the editors' own windows (readings, sensitive words, the dubbing pop-up, the
// catalogue pickers). The program calls it once before the first skin is built.
void RegisterTtsControls();
