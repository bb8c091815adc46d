#pragma once

#include <functional>
#include <memory>

// Hands keys posted on any thread to a handler on the thread that made the hand-over (the UI
// thread). A posted call carries no data of its own: what goes with a key stays under the
// poster's own lock until the handler takes it, so every hand-over goes through that lock. A key
// posted again while it still waits is merged into the waiting one; keys reach the handler in the
// order they first came. Once closed nothing more reaches the handler, not even what was posted.
class ThreadHandOver {
 public:
  using Handler = std::function<void(int key)>;

  explicit ThreadHandOver(Handler handler);
  // Closes it.
  ~ThreadHandOver();
  ThreadHandOver(const ThreadHandOver&) = delete;
  ThreadHandOver& operator=(const ThreadHandOver&) = delete;

  // Any thread.
  void Post(int key) const;
  // Posts for a thread that may outlive this object; what it posts after the close goes nowhere.
  std::function<void(int key)> Poster() const;
  // On the thread that made it; the handler may call it.
  void Close();

  struct Shared;

 private:
  std::shared_ptr<Shared> _shared;
};
