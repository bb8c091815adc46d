#include "media/VlcSoundServerQuestion.h"

#include <cstdlib>
#include <utility>

#include "base/OnceWork.h"
#include "media/PulseLibrary.h"

VlcSoundServerQuestion& VlcSoundServerQuestion::Instance() {
  // Never destroyed: a question still on its way at the exit refers to it.
  static VlcSoundServerQuestion* const question = [] {
    auto* made = new VlcSoundServerQuestion;
    std::atexit([] { Instance().LetGo(); });
    return made;
  }();
  return *question;
}

void VlcSoundServerQuestion::LetGo() {
  std::lock_guard<std::mutex> guard(_lock);
  // An ended question's thread is joined; one still asking is left to end on its own.
  if (_asking) _asking->Close(std::chrono::milliseconds(0));
}

VlcSoundServerQuestion::VlcSoundServerQuestion() = default;
VlcSoundServerQuestion::~VlcSoundServerQuestion() = default;

void VlcSoundServerQuestion::Ask() {
  std::unique_lock<std::mutex> guard(_lock);
  AskUnlessKnown(guard);
}

VlcSoundServerQuestion::Answer VlcSoundServerQuestion::Known() {
  std::unique_lock<std::mutex> guard(_lock);
  AskUnlessKnown(guard);
  return Current();
}

VlcSoundServerQuestion::Answer VlcSoundServerQuestion::Await(const std::function<bool()>& giveUp) {
  std::unique_lock<std::mutex> guard(_lock);
  AskUnlessKnown(guard);
  // Only the first ask waits: later ones have an earlier answer to go by. The question gives up
  // on the server by its own deadline, but loading the library before it may take seconds on a
  // busy machine, and an answer given up on here is a preview without sound.
  if (!_answer) {
    _answered.wait_for(guard, kAwaitBound,
                       [&] { return _answer.has_value() || (giveUp && giveUp()); });
  }
  return Current();
}

void VlcSoundServerQuestion::Wake() {
  { std::lock_guard<std::mutex> guard(_lock); }
  _answered.notify_all();
}

VlcSoundServerQuestion::Answer VlcSoundServerQuestion::Current() const {
  return _answer.value_or(Answer::kUnknown);
}

void VlcSoundServerQuestion::AskUnlessKnown(std::unique_lock<std::mutex>& guard) {
  if (_answer == Answer::kAnswers ||
      (_answer && std::chrono::steady_clock::now() - _answeredAt <= kNoKept))
    return;
  if (_asking) {
    const COnceWork::State state = _asking->GetState();
    // One not begun yet is its maker's to begin.
    if (state == COnceWork::State::Running || state == COnceWork::State::NotBegun) return;
  }
  // An ended question's thread is joined here, at once.
  _asking = std::make_unique<COnceWork>([this] {
    const PulseQuery query(kWait);
    const Answer answer = query.Ready()        ? Answer::kAnswers
                          : query.Unanswered() ? Answer::kSilent
                                               : Answer::kNone;
    {
      std::lock_guard<std::mutex> inner(_lock);
      _answer = answer;
      _answeredAt = std::chrono::steady_clock::now();
    }
    _answered.notify_all();
  });
  // Begun with the lock let go: where no thread can be started the question runs right here,
  // and its answer takes the lock.
  COnceWork* const asking = _asking.get();
  guard.unlock();
  asking->Start();
  guard.lock();
}
