/*
 * Queues usage events from any thread and posts them one by one from a single pool thread.
 * PushData appends to the shared State and wakes the thread, whose loop alternates between Pop and
 * Send. Start stores the app record before it launches the thread, because Send drops events while
 * there is no record. A stop sets a flag that takes precedence over the queue, so events still
 * waiting then are not posted.
 */
#include "net/DataPostMgr.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/BaseTask.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "net/HttpRequest.h"
#include "net/ServiceSettings.h"
#include "platform/ManualResetEvent.h"

namespace {

// Upper bound of one wait in Pop. A push or a stop ends the wait early; after a timeout the loop
// simply waits again.
constexpr auto kIdleWait = std::chrono::milliseconds(5000);
constexpr int kPostTimeoutSeconds = 3;

// Extras members that travel, in wire order, with the field name each one travels under.
constexpr std::pair<const char*, const char*> kExtrasFields[] = {
    {"out_format", "out_format"}, {"sound_type", "sound_type"},   {"sound_id", "sound_id"},
    {"duration", "duration"},     {"words_count", "words_count"}, {"errorMsg", "msg"},
};

}  // namespace

// uid and ua are left out when empty, the other app values are added regardless. A "tts" event
// with out_format "mp3" and no uid starts with type=3, event=tts, device_number and ends with
// out_format=mp3.
DataPostFields MakeDataPostFields(const DataPostAppInfo& app, const DataPostInfo& info) {
  DataPostFields fields{{"type", "3"}, {"event", info.event}};
  if (!app.uid.empty()) fields.emplace_back("uid", app.uid);
  fields.emplace_back("device_number", app.device_number);
  fields.emplace_back("version", app.version);
  fields.emplace_back("product", app.product);
  fields.emplace_back("channel", app.channel);
  if (!app.ua.empty()) fields.emplace_back("ua", app.ua);
  // JsonCpp's isMember throws on a value such as an array or a string, so extras of another type
  // add no fields.
  if (info.extras.isObject()) {
    for (const auto& [member, name] : kExtrasFields) {
      if (info.extras.isMember(member)) {
        fields.emplace_back(name, JsonGetString(info.extras, member, ""));
      }
    }
  }
  return fields;
}

// What the posting thread uses. It is shared, so a thread that outlives a stop that timed out
// (or the reporter itself at process exit) still finds it.
struct DataPostMgr::State {
  // Guards the queue, the app record and both flags. It is not held during a post.
  mutable std::mutex lock;
  std::condition_variable wake;
  std::deque<std::shared_ptr<DataPostInfo>> queue;
  std::shared_ptr<DataPostAppInfo> app;
  bool stopRequested = false;
  // The thread waits for events with none queued; set and cleared under `lock`, so whoever
  // sees it set holds the lock while the thread sits in its wait.
  bool idle = false;
  std::condition_variable idleChanged;
  platform::ManualResetEvent exited;

  std::shared_ptr<DataPostInfo> Pop() {
    std::unique_lock<std::mutex> guard(lock);
    // The predicate runs under the lock, before the first sleep and after each wake-up, so `idle`
    // is set just before the thread sleeps and cleared once there is work. Notifying only on a
    // change avoids needless wake-ups of WaitUntilIdle.
    wake.wait_for(guard, kIdleWait, [this] {
      const bool ready = stopRequested || !queue.empty();
      if (idle != !ready) {
        idle = !ready;
        idleChanged.notify_all();
      }
      return ready;
    });
    // After a timeout the last predicate call left `idle` set, yet the thread is leaving its wait.
    if (idle) {
      idle = false;
      idleChanged.notify_all();
    }
    if (stopRequested || queue.empty()) return nullptr;
    auto info = std::move(queue.front());
    queue.pop_front();
    return info;
  }

  void Send(const DataPostInfo& info) {
    if (info.event.empty()) return;
    // Filled under the lock but used after it is released: a post can take seconds, and PushData
    // and SetUid would block for that long.
    DataPostFields fields;
    std::string product;
    {
      // uid may be replaced by a sign-in at any moment: the post takes one whole record.
      std::lock_guard<std::mutex> guard(lock);
      if (!app) return;
      fields = MakeDataPostFields(*app, info);
      product = app->product;
    }
    HttpRequest request;
    if (!request.Init()) return;
    request.timeout = kPostTimeoutSeconds;
    request.connectTimeout = kPostTimeoutSeconds;
    for (const auto& [name, value] : fields) request.AddPostField(name, value);
    std::string response;
    request.Post(GetApiDomain(product) + "action/collect", response);
  }

  bool StopRequested() const {
    std::lock_guard<std::mutex> guard(lock);
    return stopRequested;
  }

  void Run() {
    while (!StopRequested()) {
      // A null event means a timeout or a stop; the loop condition finds out which.
      if (auto info = Pop()) Send(*info);
    }
    exited.Set();
  }
};

DataPostMgr& DataPostMgr::Instance() {
  static DataPostMgr instance;
  return instance;
}

DataPostMgr::DataPostMgr()
    : _state(std::make_shared<State>()), _pool(std::make_unique<CParallelThreadMgr>()) {}

DataPostMgr::~DataPostMgr() {
  RequestStop();
  if (_pool) _pool->UnInit();
}

bool DataPostMgr::Start(std::shared_ptr<DataPostAppInfo> info) {
  if (_started) return true;
  _pool->Init(1);
  // The task holds its own reference to the State and does not capture `this`, so it stays valid
  // if the manager goes first.
  std::shared_ptr<State> state = _state;
  auto task = MakeBaseTask(nullptr, L"数据投递线程", [state](TaskContext*) { state->Run(); });
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    _state->app = std::move(info);
  }
  // A stop would otherwise wait for a thread that never ran.
  if (!_pool->PostTask(task)) {
    LOG_ERROR(L"DataPostMgr: the posting thread could not be started");
    _pool->UnInit();
    return false;
  }
  _started = true;
  return true;
}

void DataPostMgr::RequestStop() {
  {
    // Setting the flag under the lock keeps the thread from missing the wake-up between testing
    // its predicate and falling asleep.
    std::lock_guard<std::mutex> guard(_state->lock);
    _state->stopRequested = true;
  }
  _state->wake.notify_all();
}

void DataPostMgr::Stop() {
  if (!_started) return;
  RequestStop();
  if (!_state->exited.WaitFor(stopBound)) {
    LOG_WARN(L"DataPostMgr: the posting thread did not end in time and is left to finish");
  }
  _pool->UnInit();
  _started = false;
}

// The record is the object the caller handed to Start, not a copy, so changes to it have to come
// through here to be under the lock.
void DataPostMgr::SetUid(const std::string& uid) {
  std::lock_guard<std::mutex> guard(_state->lock);
  if (_state->app) _state->app->uid = uid;
}

void DataPostMgr::PushData(std::shared_ptr<DataPostInfo> info) {
  if (!info) return;
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    _state->queue.push_back(std::move(info));
  }
  // One wake-up is enough for one new event, and sending it after the unlock spares the woken
  // thread a wait for the lock.
  _state->wake.notify_one();
}

// Takes from the same queue as the posting thread: an event popped here is posted only if the
// caller passes it to SendData.
std::shared_ptr<DataPostInfo> DataPostMgr::PopData() { return _state->Pop(); }

void DataPostMgr::SendData(const std::shared_ptr<DataPostInfo>& info) {
  if (info) _state->Send(*info);
}

void DataPostMgr::ThreadProc() { _state->Run(); }

// A snapshot that shares the records with the queue. An event being posted has already been popped
// and is not listed.
std::vector<std::shared_ptr<DataPostInfo>> DataPostMgr::QueuedEvents() const {
  std::lock_guard<std::mutex> guard(_state->lock);
  return {_state->queue.begin(), _state->queue.end()};
}

bool DataPostMgr::IsStarted() const { return _started; }

// Only Pop sets `idle`, so without a running thread this waits out the bound and returns false.
bool DataPostMgr::WaitUntilIdle(std::chrono::milliseconds bound) const {
  std::unique_lock<std::mutex> guard(_state->lock);
  return _state->idleChanged.wait_for(guard, bound, [this] { return _state->idle; });
}

bool DataPostStart(std::shared_ptr<DataPostAppInfo> info) {
  // uid, channel and ua may be empty, as before a sign-in.
  if (!info || info->device_number.empty() || info->version.empty() || info->product.empty()) {
    return false;
  }
  return DataPostMgr::Instance().Start(std::move(info));
}

void DataPostStop() { DataPostMgr::Instance().Stop(); }

void DataPostSetUid(const std::string& uid) { DataPostMgr::Instance().SetUid(uid); }

std::shared_ptr<DataPostInfo> MakeDataPostInfo(const std::string& event,
                                               const Json::Value& extras) {
  auto info = std::make_shared<DataPostInfo>();
  info->event = event;
  info->extras = extras;
  return info;
}
