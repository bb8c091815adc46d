/*
 * Reduces one stat call to a value that can be compared, tested for age and turned into a key. Of
 * fills the stamp, and the other methods work on its stored fields without touching the file
 * again. Any stat failure counts as a missing file.
 */
#include "net/FileStamp.h"

#include <sys/stat.h>

#include <algorithm>

namespace {

bool SameTime(const std::timespec& a, const std::timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

long long Nanoseconds(const std::timespec& t) {
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

bool FileStamp::operator==(const FileStamp& other) const {
  if (exists != other.exists) return false;
  // Two missing files are equal.
  if (!exists) return true;
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

bool FileStamp::IsSettled() const {
  if (!exists) return true;
  // File systems stamp writes with the coarse clock, which moves in ticks of a few
  // milliseconds; a margin of several ticks covers kernels with a slow tick.
  constexpr long long kMargin = 50LL * 1000000LL;
  std::timespec now{};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return false;
  // The change time counts too, because the modification time can be set back by hand.
  const long long newest = std::max(Nanoseconds(modified), Nanoseconds(changed));
  // A file last written 60 ms ago is settled; at exactly 50 ms, or with a time in the future, it
  // is not.
  return Nanoseconds(now) - newest > kMargin;
}

std::string FileStamp::Text() const {
  if (!exists) return "-";
  return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" +
         std::to_string(modified.tv_sec) + "." + std::to_string(modified.tv_nsec) + ":" +
         std::to_string(changed.tv_sec) + "." + std::to_string(changed.tv_nsec);
}
