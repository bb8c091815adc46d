#pragma once

#include <memory>
#include <string>

// Image type codes of the probe.
enum ImageType {
  IMAGE_TYPE_NONE = 0,
  IMAGE_TYPE_JPEG = 1,
  IMAGE_TYPE_PNG = 2,
  IMAGE_TYPE_BMP = 3,
  IMAGE_TYPE_ICO = 4,
  IMAGE_TYPE_GIF = 5,
};

// Decodes the bytes as PNG, JPEG, BMP, ICO and GIF in turn; the first that decodes gives the
// type and the picture's size. 0, with width and height untouched, when none does.
int GetImageTypeAndSize(const std::shared_ptr<std::string>& bytes, int& width, int& height);

// Loads a picture (GIF first, then whatever its content says) and saves it as JPEG of quality
// 99; the destination is replaced only when the whole file was written.
bool ConvertImageToJpeg(const std::wstring& sourcePath, const std::wstring& destinationPath);
