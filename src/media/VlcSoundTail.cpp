#include "media/VlcSoundTail.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "base/Logger.h"
#include "base/OnceWork.h"
#include "media/PulseLibrary.h"

namespace {

constexpr int64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

// What a stopped player's stream still holds, as its server tells it: asked on the tail's
// thread, answered on the stream's loop.
struct VlcSoundTails::Account {
  VlcSoundTails* tails = nullptr;
  const PulseLibrary* pa = nullptr;
  int64_t bytesPerSecond = 0;
  bool answered = false;  // under tails->_lock
  int64_t heldUs = 0;     // under tails->_lock
};

VlcSoundTails& VlcSoundTails::Instance() {
  // Never destroyed: a tail still being heard at the exit waits on it.
  static VlcSoundTails* const tails = [] {
    auto* made = new VlcSoundTails;
    std::atexit([] { Instance().LetGo(); });
    return made;
  }();
  return *tails;
}

void VlcSoundTails::LetGo() {
  std::lock_guard<std::mutex> guard(_threadsLock);
  // Ended tails' threads are joined; one still being heard is left to end on its own.
  for (const std::unique_ptr<COnceWork>& tail : _threads) tail->Close(std::chrono::milliseconds(0));
}

VlcSoundTails::VlcSoundTails() = default;
VlcSoundTails::~VlcSoundTails() = default;

void VlcSoundTails::Cut() {
  {
    std::lock_guard<std::mutex> guard(_lock);
    ++_generation;
  }
  _cut.notify_all();
}

void VlcSoundTails::DropEnded() {
  _threads.remove_if([](const std::unique_ptr<COnceWork>& tail) {
    return tail->GetState() == COnceWork::State::Done;
  });
}

void VlcSoundTails::OnTiming(pa_stream* stream, int success, void* self) {
  auto* account = static_cast<Account*>(self);
  const pa_timing_info* timing = success != 0 ? account->pa->stream_timing_info(stream) : nullptr;
  int64_t heldUs = kLongestUs;
  if (timing != nullptr && timing->write_index_corrupt == 0 && timing->read_index_corrupt == 0) {
    const int64_t bytes = std::max<int64_t>(timing->write_index - timing->read_index, 0);
    heldUs = bytes * kMicrosecondsPerSecond / account->bytesPerSecond +
             static_cast<int64_t>(timing->sink_usec);
  }
  LOG_INFO(L"预览声音: 结尾还有 %lld ms", static_cast<long long>(heldUs / 1000));
  {
    std::lock_guard<std::mutex> guard(account->tails->_lock);
    account->answered = true;
    account->heldUs = heldUs;
  }
  account->tails->_cut.notify_all();
}

void VlcSoundTails::HearOut(pa_stream* stream, pa_context* context, pa_threaded_mainloop* loop,
                            int64_t bytesPerSecond) {
  uint64_t generation = 0;
  {
    std::lock_guard<std::mutex> guard(_lock);
    generation = _generation;
  }
  auto tail = std::make_unique<COnceWork>([this, stream, context, loop, bytesPerSecond,
                                           generation] {
    const PulseLibrary& pa = *LoadPulseLibrary();
    const auto started = std::chrono::steady_clock::now();
    Account account{this, &pa, bytesPerSecond};
    pa.threaded_lock(loop);
    pa_operation* const asked = pa.stream_update_timing_info(stream, OnTiming, &account);
    if (asked != nullptr) pa.operation_unref(asked);
    pa.threaded_unlock(loop);
    {
      std::unique_lock<std::mutex> guard(_lock);
      const auto cut = [this, generation] { return _generation != generation; };
      const auto longest = started + std::chrono::microseconds(kLongestUs);
      if (_cut.wait_until(guard, longest, [&] { return cut() || account.answered; }) && !cut()) {
        const auto heard =
            std::chrono::steady_clock::now() + std::chrono::microseconds(account.heldUs);
        _cut.wait_until(guard, std::min(heard, longest), cut);
      }
    }
    // Dropping the connection cancels an answer still on its way: the account is not called
    // after this.
    pa.threaded_lock(loop);
    pa.stream_disconnect(stream);
    pa.stream_unref(stream);
    pa.context_disconnect(context);
    pa.context_unref(context);
    pa.threaded_unlock(loop);
    pa.threaded_stop(loop);
    pa.threaded_free(loop);
  });
  std::lock_guard<std::mutex> guard(_threadsLock);
  DropEnded();
  _threads.push_back(std::move(tail));
  _threads.back()->Start();
}
