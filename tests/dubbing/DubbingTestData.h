/*
 * Each builder makes a new record and sets only the fields it takes; the rest stay as the record's
 * constructor left them.
 */
#pragma once

#include <memory>
#include <string>

#include "dubbing/TimeAxisElementData.h"

// Small builders of time-axis records for the table tests.
namespace dubbing_test {

// A test that sets volume must also pass path and channels: Clip(0, 1000, L"a.mp3", 1, 50).
inline std::shared_ptr<AudioElementData> Clip(int begin, int end,
                                              const std::wstring& path = L"a.mp3", int channels = 1,
                                              int volume = 100) {
  auto c = std::make_shared<AudioElementData>();
  c->_begin = begin;
  c->_end = end;
  c->_filePath = path;
  c->_channels = channels;
  c->_volume = volume;
  return c;
}

inline std::shared_ptr<MufflingElementData> Muted(int begin, int end) {
  auto m = std::make_shared<MufflingElementData>();
  m->_begin = begin;
  m->_end = end;
  return m;
}

// The text comes first here, ahead of the times.
inline std::shared_ptr<SubTitleElementData> Line(const std::wstring& text, int begin, int end) {
  auto s = std::make_shared<SubTitleElementData>();
  s->_text = text;
  s->_begin = begin;
  s->_end = end;
  return s;
}

}  // namespace dubbing_test
