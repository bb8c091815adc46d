#pragma once

#include <string>

#include "mediafile/IJdMedia.h"

// A media file by path. Opening only remembers the path: the work, and every failure, comes
// with CreatePlayback.
class CJdMediaFile final : public IJdMedia {
 public:
  CJdMediaFile() = default;
  CJdMediaFile(const CJdMediaFile&) = delete;
  CJdMediaFile& operator=(const CJdMediaFile&) = delete;

  void Release() override;
  int Open(const wchar_t* path) override;
  int CreatePlayback(IJdMediaPlayback** playback) override;

 private:
  ~CJdMediaFile() override = default;

  std::wstring _path;
};
