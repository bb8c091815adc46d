#pragma once

#include "logic/PageKind.h"

// The page kinds the page base knows beyond the ten pages: not set yet, and four audio tools
// that have file filters and output folders here but no page in this program.
inline constexpr int PAGE_KIND_NONE = -2;
inline constexpr int PAGE_KIND_IMAGE_OCR = PAGE_KIND_IMAGE_OCR_TEXT;
inline constexpr int PAGE_KIND_AUDIO_SPLIT = 11;
inline constexpr int PAGE_KIND_AUDIO_CUT = 12;
inline constexpr int PAGE_KIND_AUDIO_MERGE = 13;
inline constexpr int PAGE_KIND_AUDIO_CONVERT = 14;
