#pragma once

// Binds the processing family (conversions, screenshots, stacking, merging, long image, screen
// recording) and the text services (OCR, translation, document text) into the media task's
// table.
void RegisterProcessingWorkFunctions();
