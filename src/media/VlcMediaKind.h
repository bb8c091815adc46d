#pragma once

#include <string>

// What a preview shows for a file, from its extension: 1 video, 2 audio, 3 image, 4 document.
// The extension (from the last dot, lower-cased) is tested for contained names, so ".docx" is
// a document and ".flac" counts as video.
int GetMediaKindByExt(const std::wstring& path);
