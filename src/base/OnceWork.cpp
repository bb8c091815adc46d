#include "base/OnceWork.h"

#include <system_error>

bool COnceWork::Shared::Take() {
  std::lock_guard<std::mutex> guard(lock);
  if (state != State::NotBegun) return false;
  state = State::Running;
  return true;
}

void COnceWork::Shared::RunTaken() {
  if (work) work();
  std::function<void()> done;
  {
    std::lock_guard<std::mutex> guard(lock);
    state = State::Done;
    // Whatever the work holds goes with it, not with the last owner of this record.
    done.swap(work);
  }
  changed.notify_all();
}

COnceWork::COnceWork(std::function<void()> work) : _shared(std::make_shared<Shared>()) {
  _shared->work = std::move(work);
}

COnceWork::~COnceWork() {
  if (!_closed) Close(kExitBound);
}

bool COnceWork::Start() {
  if (!_shared->Take()) return false;
  try {
    _thread = std::thread([shared = _shared] { shared->RunTaken(); });
  } catch (const std::system_error&) {
    _shared->RunTaken();
  }
  return true;
}

bool COnceWork::Need(std::chrono::milliseconds bound) {
  if (_shared->Take()) {
    _shared->RunTaken();
    return true;
  }
  std::unique_lock<std::mutex> guard(_shared->lock);
  _shared->changed.wait_for(guard, bound, [this] { return _shared->state != State::Running; });
  return _shared->state == State::Done;
}

bool COnceWork::Close(std::chrono::milliseconds bound) {
  _closed = true;
  bool done = false;
  {
    std::unique_lock<std::mutex> guard(_shared->lock);
    if (_shared->state == State::NotBegun) {
      _shared->state = State::Closed;
      _shared->work = nullptr;
    }
    _shared->changed.wait_for(guard, bound, [this] { return _shared->state != State::Running; });
    done = _shared->state != State::Running;
  }
  if (_thread.joinable()) {
    // A thread cannot be killed: one still working after the bound keeps its own share of
    // the record and ends on its own.
    if (done) {
      _thread.join();
    } else {
      _thread.detach();
    }
  }
  return done;
}

COnceWork::State COnceWork::GetState() const {
  std::lock_guard<std::mutex> guard(_shared->lock);
  return _shared->state;
}
