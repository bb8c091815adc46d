#pragma once

// Hands the skins' control factory the creators of this area's pages: "AudioToTextPage",
// "VideoToTextPage", "VideoToAudioPage" and "TaskCenterPage". Start-up calls it once.
void RegisterPagesControls();
