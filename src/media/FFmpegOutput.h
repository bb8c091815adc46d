#pragma once

#include "base/FailureReason.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// FFmpeg's console output as the runner reads it: bytes cut into lines, "Duration:" and "time="
// turned into progress, and its last words read for what went wrong. Nothing else reads it.

// What FFmpeg's own words (its output, any tail of it) say went wrong; kNone when they name
// nothing the user could mend.
FailureCause FFmpegOutputFailureCause(std::string_view output);

// FFmpeg ends with exit code 0 after it failed to write the end of its output (a full disk):
// whether its words say so.
bool FFmpegOutputTellsAFailedWrite(std::string_view output);

// Whether FFmpeg says it found no such file at the path: for an output, a folder on its way is
// missing.
bool FFmpegOutputFindsNoSuchFile(std::string_view output, std::string_view path);

// "HH:MM:SS.cc" (blanks ignored) in whole seconds; fields that do not read count 0, the
// fraction is dropped.
int FFmpegTimeToSeconds(const std::string& text);

// Cuts FFmpeg's output into lines: at the first LF of what is pending, or, when there is none,
// at its first CR. FFmpeg ends its statistics with CR and other lines with LF, so records that
// arrive together before an LF form one line and the last of them counts.
class FFmpegLineCutter {
 public:
  // Bytes after a zero byte in one chunk are dropped, as the chunk is read as C text.
  void Feed(std::string_view chunk, const std::function<void(const std::string& line)>& onLine);
  const std::string& Pending() const { return _pending; }

  // A child that never ends a line must not grow the pending text without bound.
  static constexpr std::size_t kMaxPending = 256 * 1024;

 private:
  std::string _pending;
};

// The progress percentage of one line: the last "time=" (up to the next blank) against the
// total; -1 when the line has none. A time beyond the total counts as the total.
int FFmpegLinePercent(const std::string& line, int total);

// The parser over the task's progress members (_mediaDuration, _cutDuration, _lastPercent,
// _lastProgressTime, _progressOffset, _progressScale). At most one message per clock second,
// only when the percentage grew; post receives the scaled value.
template <class Task, class Clock, class Post>
void ParseFFmpegProgressLine(Task& task, const std::string& line, Clock&& now, Post&& post) {
  int total = 0;
  if (task._cutDuration > 0) {
    total = task._cutDuration;
  } else if (task._mediaDuration > 0) {
    total = task._mediaDuration;
  } else {
    static constexpr std::string_view kDuration = "Duration:";
    const std::size_t at = line.find(kDuration);
    if (at == std::string::npos) return;
    const std::size_t from = at + kDuration.size();
    const std::size_t comma = line.find(',', from);
    if (comma == std::string::npos) return;
    task._mediaDuration = FFmpegTimeToSeconds(line.substr(from, comma - from));
    total = task._mediaDuration;
  }
  if (total < 1) return;
  const int64_t started = now();
  if (started - task._lastProgressTime < 1) return;
  const int percent = FFmpegLinePercent(line, total);
  if (percent <= task._lastPercent) return;
  post(static_cast<int>(static_cast<int64_t>(percent) * task._progressScale / 100 +
                        task._progressOffset));
  task._lastPercent = percent;
  task._lastProgressTime = now();
}
