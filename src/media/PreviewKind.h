#pragma once

#include <string>

// What a preview shows; kNone while nothing is open.
enum class PreviewKind { kNone = 0, kVideo = 1, kAudio = 2, kStillPicture = 3, kDocument = 4 };

// The kind of a file from its extension. The extension (from the last dot, lower-cased) is
// tested for contained names, so ".docx" is a document and ".flac" counts as video.
PreviewKind PreviewKindOf(const std::wstring& path);
