#pragma once

// Registers this area's pages with the page registry by tool index (1 audio to text, 2 video
// to audio, 3 video to text, 5 the task list, 6 image OCR, 7 image translation, 8 text
// translation, 9 document translation) and hands every page class to the skins' control
// factory. Start-up calls it once, before the main window is built.
void RegisterPagesControls();
