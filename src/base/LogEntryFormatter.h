#pragma once

#include "base/LogEntryQueue.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Turns queued entries into the bytes of the log file (UTF-16LE): the header
// "%04d-%02d-%02d %02d:%02d:%02d | %s | ThreadID:%d | File: %s | Line:%d:", the text, the cut
// mark when the text was cut, and "\r\n". Entries collect in one buffer, written in one call.
class LogEntryFormatter {
 public:
  // The length of an entry's leading "YYYY-MM-DD hh:mm:ss", in UTF-16 units.
  static constexpr std::size_t kStampUnits = 19;

  void Append(const LogRecord& record, std::wstring_view source, std::wstring_view text);
  const char* data() const { return reinterpret_cast<const char*>(_units.data()); }
  std::size_t byteCount() const { return _size * sizeof(char16_t); }
  std::u16string_view units() const { return {_units.data(), _size}; }
  void Clear() { _size = 0; }
  // Writes the stamp of dateKey and timeOfDay over that of the entry that begins at `at` (the
  // units().size() before its Append); async-signal-safe.
  void Restamp(std::size_t at, int dateKey, int timeOfDay);

  static const wchar_t* LevelWord(int level);

 private:
  char16_t* Reserve(std::size_t units);
  static void PutStamp(char16_t* out, int dateKey, int timeOfDay);

  std::vector<char16_t> _units;
  std::size_t _size = 0;
  // "YYYY-MM-DD hh:mm:ss" of the last entry's second.
  char16_t _stamp[kStampUnits] = {};
  int _stampDate = -1;
  int _stampTime = -1;
};
