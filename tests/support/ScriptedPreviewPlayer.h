#pragma once

#include "platform/Unicode.h"
#include "ui/IPagePreviewPlayer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A page's preview player whose clock and state the test sets; it records what the page asks of
// it. The player's events are the test's to send (CPageBody::PlayerEventProc).
class ScriptedPreviewPlayer : public IPagePreviewPlayer {
 public:
  static constexpr int kPlaying = 0x104;
  static constexpr int kPaused = 0x105;
  static constexpr int kEnd = 0x109;
  static constexpr int kTime = 0x10B;

  bool Open(const std::wstring& path, int, int, int, int, int64_t startMs, int64_t) override {
    calls.push_back("open " + platform::WideToUtf8String(path) + " at " + std::to_string(startMs));
    playing = false;
    return true;
  }
  void Cue() override { calls.push_back("cue"); }
  // The end the page gives, each time it may have changed: not a call the test follows.
  void SetEnd(int64_t ms) override { end = ms; }
  void Close() override { calls.push_back("close"); }
  bool SetTime(int64_t ms) override {
    if (kind == PreviewKind::kStillPicture) return false;
    calls.push_back("seek " + std::to_string(ms));
    time = ms;
    return true;
  }
  bool SetVolume(int volume) override {
    calls.push_back("volume " + std::to_string(volume));
    return true;
  }
  int64_t GetLength() const override { return length; }
  int GetVolume() const override { return 80; }
  PreviewKind GetPreviewKind() const override { return kind; }
  void Play() override {
    calls.push_back("play");
    playing = true;
  }
  void Pause() override {
    calls.push_back("pause");
    playing = false;
  }
  bool IsPlaying() const override { return playing; }
  int64_t GetTime() const override { return time; }

  std::vector<std::string> Take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  bool playing = false;
  int64_t time = 0;
  int64_t length = 0;
  int64_t end = -1;
  PreviewKind kind = PreviewKind::kVideo;
};

}  // namespace testing_support
