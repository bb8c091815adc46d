/*
 * Reads meaning out of FFmpeg's console text: byte chunks become lines, lines become a percentage,
 * and known phrases become a cause of failure. The pending text of the line cutter is the only
 * state kept between calls; everything else depends on its arguments alone.
 */
#include "media/FFmpegOutput.h"

#include <cstdio>
#include <cstring>

namespace {

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

}  // namespace

// The first group that matches decides, so a full disk is reported even when later phrases are in
// the same output.
FailureCause FFmpegOutputFailureCause(std::string_view output) {
  // FFmpeg prints strerror's words for a failed write, whichever file it was.
  if (Contains(output, "No space left on device") || Contains(output, "Disk quota exceeded") ||
      Contains(output, "File too large")) {
    return FailureCause::kDiskFull;
  }
  if (Contains(output, "Read-only file system") || Contains(output, "Permission denied") ||
      Contains(output, "Operation not permitted")) {
    return FailureCause::kNoWritePermission;
  }
  // "-vn" of a file without sound leaves the output nothing to hold.
  if (Contains(output, "does not contain any stream") ||
      Contains(output, "Output file is empty, nothing was encoded")) {
    return FailureCause::kNoSoundTrack;
  }
  if (Contains(output, "Invalid data found when processing input") ||
      Contains(output, "could not find codec parameters") ||
      Contains(output, "Failed to find two consecutive MPEG audio frames")) {
    return FailureCause::kNotAudio;
  }
  return FailureCause::kNone;
}

bool FFmpegOutputTellsAFailedWrite(std::string_view output) {
  return Contains(output, "Error writing trailer") || Contains(output, "Error closing file");
}

bool FFmpegOutputFindsNoSuchFile(std::string_view output, std::string_view path) {
  if (path.empty()) return false;
  static constexpr std::string_view kNoSuchFile = "No such file or directory";
  // "<path>: No such file or directory", or "Error opening output <path>: No such file …"
  for (std::size_t at = output.find(path); at != std::string_view::npos;
       at = output.find(path, at + 1)) {
    const std::string_view after = output.substr(at + path.size());
    // The first test must stay in front: it proves that two characters are there, and substr
    // throws when its start lies beyond the end.
    if (after.substr(0, 2) == ": " && after.substr(2, kNoSuchFile.size()) == kNoSuchFile) {
      return true;
    }
  }
  return false;
}

int FFmpegTimeToSeconds(const std::string& text) {
  std::string compact;
  compact.reserve(text.size());
  for (const char ch : text) {
    if (ch != ' ') compact += ch;
  }
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int fraction = 0;
  // sscanf stops at the first field that does not read and leaves the rest at 0: "00:01:02.50"
  // gives 62, "N/A" gives 0.
  std::sscanf(compact.c_str(), "%d:%d:%d.%d", &hours, &minutes, &seconds, &fraction);
  return static_cast<int>(static_cast<int64_t>(hours) * 3600 + minutes * 60LL + seconds);
}

void FFmpegLineCutter::Feed(std::string_view chunk,
                            const std::function<void(const std::string& line)>& onLine) {
  const std::size_t zero = chunk.find('\0');
  if (zero != std::string_view::npos) chunk = chunk.substr(0, zero);
  _pending.append(chunk);
  for (;;) {
    std::size_t cut = _pending.find('\n');
    // With "a\rb\nc\r" pending, the first line is "a\rb" and the second "c".
    if (cut == std::string::npos) cut = _pending.find('\r');
    if (cut == std::string::npos) break;
    const std::string line = _pending.substr(0, cut);
    // The line is taken out before the callback runs, so Pending() holds only what follows it.
    _pending.erase(0, cut + 1);
    if (onLine) onLine(line);
  }
  // Only text without a line end is left here; its newest part is kept.
  if (_pending.size() > kMaxPending) _pending.erase(0, _pending.size() - kMaxPending);
}

int FFmpegLinePercent(const std::string& line, int total) {
  static constexpr std::string_view kTime = "time=";
  int percent = -1;
  std::size_t at = line.find(kTime);
  while (at != std::string::npos) {
    const std::size_t from = at + kTime.size();
    const std::size_t blank = line.find(' ', from);
    // A time with no blank after it may be cut short, so an earlier one on the line stands.
    if (blank == std::string::npos) break;
    int64_t value = FFmpegTimeToSeconds(line.substr(from, blank - from));
    if (value > total) value = total;
    // 90 seconds of 120 give 75; a total of 0 must not be divided by.
    percent = total > 0 ? static_cast<int>(value * 100 / total) : -1;
    at = line.find(kTime, blank);
  }
  return percent;
}
