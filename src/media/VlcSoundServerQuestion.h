#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class COnceWork;

// Whether a sound server answers, asked on a thread of its own and kept for every player: a
// server that takes connections and answers none costs no caller anything, and a player never
// reaches for a server that did not answer.
class VlcSoundServerQuestion {
 public:
  enum class Answer {
    // Not asked yet, or the first ask is still on its way.
    kUnknown,
    kAnswers,
    // None runs (or the library is missing): nothing waits for one.
    kNone,
    // One took the connection and said nothing by the deadline.
    kSilent,
  };

  static VlcSoundServerQuestion& Instance();

  // Starts the question unless an answer is kept; never waits.
  void Ask();
  // The answer had, without waiting: a "yes" is kept, a "no" for half a minute, after which the
  // server is asked again in the background while the old answer stands.
  Answer Known();
  // The first answer, waited for at most kAwaitBound, or until `giveUp` holds when Wake is
  // called; kUnknown when none came.
  Answer Await(const std::function<bool()>& giveUp);
  // Waiters look at their `giveUp` again.
  void Wake();

  // A question that has not reached a final state takes this long.
  static constexpr std::chrono::milliseconds kWait{1500};
  static constexpr std::chrono::milliseconds kAwaitBound{5000};

 private:
  VlcSoundServerQuestion();
  ~VlcSoundServerQuestion();
  // At the exit.
  void LetGo();
  // With _lock held by `guard`, which a question begun here lets go of for the while.
  void AskUnlessKnown(std::unique_lock<std::mutex>& guard);
  Answer Current() const;

  // A server may be started after the program: a "no" is asked again after this.
  static constexpr std::chrono::seconds kNoKept{30};
  std::mutex _lock;
  std::condition_variable _answered;
  std::unique_ptr<COnceWork> _asking;
  std::optional<Answer> _answer;
  std::chrono::steady_clock::time_point _answeredAt;
};
