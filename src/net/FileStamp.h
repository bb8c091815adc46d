#pragma once

#include <ctime>
#include <string>

// What a file looks like from outside, to tell whether it changed since it was last read
// without reading it: one stat, no allocation. A missing file (or an empty name) has the stamp
// of "none". A file rewritten within the same tick of the file-system clock, at the same size,
// looks unchanged; IsSettled says when a stamp is old enough for that not to matter.
struct FileStamp {
  bool exists = false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  long long size = 0;
  std::timespec modified{};
  std::timespec changed{};

  static FileStamp Of(const std::string& path);
  bool operator==(const FileStamp& other) const;
  bool operator!=(const FileStamp& other) const { return !(*this == other); }
  // Whether a write to the file now would show in its stamp: the file-system clock has moved
  // on since the file was last written.
  bool IsSettled() const;
  // The stamp as text, for keys.
  std::string Text() const;
};
