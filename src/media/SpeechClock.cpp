/*
 * Gives the speech code real time, and sleeps that a worker's cancel event can cut short, through
 * one shared clock object.
 */
#include "media/SpeechClock.h"

#include "Task/FFMpegFuncHelpers.h"

#include <chrono>
#include <thread>

namespace {

class CSystemSpeechClock : public ISpeechClock {
 public:
  int64_t NowSeconds() override { return GetTime64(); }

  void Sleep(int milliseconds, TaskContext* context) override {
    const std::chrono::milliseconds span(milliseconds);
    // Without a context or cancel event, nothing can end the sleep early.
    if (context != nullptr && context->cancelEvent != nullptr) {
      context->cancelEvent->WaitFor(span);
    } else {
      std::this_thread::sleep_for(span);
    }
  }
};

}  // namespace

ISpeechClock& SystemSpeechClock() {
  static CSystemSpeechClock clock;
  return clock;
}
