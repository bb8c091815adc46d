#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

// The one main instance of a user: the application mutex ("<key>AudioClient") held for the
// process's life, and the hand-over of a second start to the first one's message window
// ("<key>AudioMsgWnd", message 0x1500).
class SingleInstance {
 public:
  enum class Outcome {
    kMain,               // this process holds the mutex and nobody answered on the socket
    kHandedOver,         // another instance runs (with its lock file or without) and was asked
                         // to come forward
    kOtherNotAnswering,  // another instance holds the mutex but its window cannot be reached
    kMainUnlocked,       // no mutex could be made and nobody answered: run, but kill nothing
  };
  using Post = std::function<bool(const std::wstring& className)>;

  static SingleInstance& Instance();
  // The real lock and message post; tests pass their own post.
  Outcome Check(const std::wstring& brandKey, const Post& post = {});
  Outcome GetOutcome() const { return _outcome; }
  // Ends the other processes of this user left over from the same program file (IsLeftOver),
  // unless the mutex could not be made: then a running main instance cannot be told from a
  // leftover.
  int KillLeftoverInstances(const std::string& exePath,
                            std::chrono::seconds lockTakenWithin = kLockTakenWithin);
  // Whether the process runs the program file, is no running client (holds no application lock,
  // removed or not, nor the mark of a client without one, and serves no message socket),
  // started before this one and at least `lockTakenWithin` ago.
  static bool IsLeftOver(pid_t pid, const std::string& exePath,
                         std::chrono::seconds lockTakenWithin);
  // A client takes its lock as the first thing it does, within moments of its start even on a
  // busy machine. One that holds none this long after its start is not starting: it is left
  // over.
  static constexpr std::chrono::seconds kLockTakenWithin{60};
  void Release();

  // The plain text a second start prints when the first cannot be reached.
  static std::string NotAnsweringText();

 private:
  struct Impl;
  SingleInstance();
  ~SingleInstance();
  Impl* _impl;
  Outcome _outcome = Outcome::kMain;
};
