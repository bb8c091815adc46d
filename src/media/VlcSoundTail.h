#pragma once

#include <pulse/pulseaudio.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

class COnceWork;

// The ends of plays still being heard after libvlc stopped their sound: each waits out what
// its server held, and all of them are cut at once when any play starts or a player is stopped,
// so that an end never sounds over what comes next.
class VlcSoundTails {
 public:
  static VlcSoundTails& Instance();

  // Ends every end still being heard.
  void Cut();
  // Lets the stream of a stopped player play what its server holds (the server is asked, since
  // the last writes left its account unknown), for at most kLongestUs and until tails are cut,
  // then drops it with its connection and loop, on a thread of its own. Nothing calls the
  // player's state back. Takes the stream, the context and the loop, whose lock is not held.
  void HearOut(pa_stream* stream, pa_context* context, pa_threaded_mainloop* loop,
               int64_t bytesPerSecond);

  // A held end is heard at most this long: a server that does not tell what it holds, or tells
  // more, is not waited for longer.
  static constexpr int64_t kLongestUs = 1000000;

 private:
  VlcSoundTails();
  ~VlcSoundTails();
  // At the exit.
  void LetGo();
  // With _threadsLock held: ended tails' threads are joined.
  void DropEnded();

  struct Account;
  static void OnTiming(pa_stream* stream, int success, void* self);

  std::mutex _lock;
  std::condition_variable _cut;
  uint64_t _generation = 0;  // under _lock
  std::mutex _threadsLock;
  std::list<std::unique_ptr<COnceWork>> _threads;  // under _threadsLock
};
