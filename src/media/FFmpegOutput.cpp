#include "media/FFmpegOutput.h"

#include <cstdio>
#include <cstring>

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
    if (cut == std::string::npos) cut = _pending.find('\r');
    if (cut == std::string::npos) break;
    const std::string line = _pending.substr(0, cut);
    _pending.erase(0, cut + 1);
    if (onLine) onLine(line);
  }
  if (_pending.size() > kMaxPending) _pending.erase(0, _pending.size() - kMaxPending);
}

int FFmpegLinePercent(const std::string& line, int total) {
  static constexpr std::string_view kTime = "time=";
  int percent = -1;
  std::size_t at = line.find(kTime);
  while (at != std::string::npos) {
    const std::size_t from = at + kTime.size();
    const std::size_t blank = line.find(' ', from);
    if (blank == std::string::npos) break;
    int64_t value = FFmpegTimeToSeconds(line.substr(from, blank - from));
    if (value > total) value = total;
    percent = total > 0 ? static_cast<int>(value * 100 / total) : -1;
    at = line.find(kTime, blank);
  }
  return percent;
}
