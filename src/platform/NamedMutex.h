#pragma once

#include <string>

namespace platform {

// A per-user named mutex: an flock on "<name>.lock" in the runtime folder. The lock goes with
// the process, so a crashed or killed holder leaves a lock file that the next start simply
// takes over; only a living holder makes the name "already exist".
class NamedMutex {
 public:
  enum class Status { kCreated, kAlreadyExists, kFailed };

  NamedMutex() = default;
  ~NamedMutex();
  NamedMutex(NamedMutex&& other) noexcept;
  NamedMutex& operator=(NamedMutex&& other) noexcept;
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Takes the name for this object. kAlreadyExists: another holder (process or object) has it;
  // kFailed: no lock file could be opened (the caller must not treat that as "no other holder"
  // without thinking: the other holder may just be unreachable).
  Status Create(const std::wstring& name);

  // True while some holder keeps the name; takes nothing.
  static bool Exists(const std::wstring& name);

  bool IsHeld() const { return _fd >= 0; }
  void Release();

  static std::string LockFilePath(const std::wstring& name);

 private:
  int _fd = -1;
};

}  // namespace platform
