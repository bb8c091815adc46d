#pragma once

#include <QImage>

#include <string>

namespace DuiLib {

// Reads a picture of the skin package from its bytes. The file's name tells Qt the type:
// without one, Qt first asks every image plug-in whether it reads the bytes, loading each of
// them (the SVG one with its library), which held back the first picture of the main window.
// A file whose name does not match its contents is still read by its contents.
bool ReadImageData(const std::string& bytes, const std::wstring& name, QImage& image);

}  // namespace DuiLib
