#pragma once

#include "base/BaseTask.h"

#include <cstdint>

// Time as the synthesis poll loop sees it. The loop waits minutes in steps of up to four
// seconds; tests hand in a clock whose sleeps only move its own time forward.
class ISpeechClock {
 public:
  virtual ~ISpeechClock() = default;
  // Seconds since 1970.
  virtual int64_t NowSeconds() = 0;
  // Returns early when the worker's cancel event is set.
  virtual void Sleep(int milliseconds, TaskContext* context) = 0;
};

// The wall clock; one object serves every job.
ISpeechClock& SystemSpeechClock();
