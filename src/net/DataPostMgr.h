#pragma once

#include <json/value.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ParallelThreadMgr.h"

// The values sent with every statistics event. Only uid changes once reporting runs.
struct DataPostAppInfo {
  std::string device_number;
  std::string uid;
  std::string version;
  std::string product;
  std::string channel;
  std::string ua;
};

// One usage event: a name and its extra values (a JSON object, possibly empty).
struct DataPostInfo {
  std::string event;
  Json::Value extras = Json::Value(Json::objectValue);
};

using DataPostFields = std::vector<std::pair<std::string, std::string>>;

// The form fields of one post in the order the statistics endpoint reads them. Values are
// plain text here; the request URL-encodes them, so a "&" in a service's error text cannot add
// fields of its own.
DataPostFields MakeDataPostFields(const DataPostAppInfo& app, const DataPostInfo& info);

// Delivers usage events to "action/collect" under the service root, best effort: callers only
// queue; one thread of the reporter's own pool posts them one at a time, and a failed post is
// dropped.
class DataPostMgr {
 public:
  static DataPostMgr& Instance();

  // The process uses Instance(); tests make reporters of their own.
  DataPostMgr();
  ~DataPostMgr();
  DataPostMgr(const DataPostMgr&) = delete;
  DataPostMgr& operator=(const DataPostMgr&) = delete;

  // First call: starts the posting thread with the record; later calls keep the first record.
  // False when the thread could not be started.
  bool Start(std::shared_ptr<DataPostAppInfo> info);
  // Asks the posting thread to leave after the post in progress; returns at once.
  void RequestStop();
  // RequestStop, then waits for the thread at most stopBound; a thread still posting then is
  // left to finish on its own (it shares nothing with the caller but the queue's state).
  void Stop();
  // Replaces the uid of the record; nothing before the first start.
  void SetUid(const std::string& uid);

  // Appends the event; works in every state (before the start it waits for the thread).
  void PushData(std::shared_ptr<DataPostInfo> info);
  // The next event, waiting up to 5 s for one; null when none came or a stop was asked.
  std::shared_ptr<DataPostInfo> PopData();
  void SendData(const std::shared_ptr<DataPostInfo>& info);
  // The posting loop of the pool task.
  void ThreadProc();

  // The events waiting, oldest first.
  std::vector<std::shared_ptr<DataPostInfo>> QueuedEvents() const;
  bool IsStarted() const;
  // Waits (bounded) until the posting thread waits for events with none queued.
  bool WaitUntilIdle(std::chrono::milliseconds bound) const;

  // One post takes at most three connection attempts of 3 s each, plus the answer's 3 s.
  std::chrono::milliseconds stopBound{12000};

 private:
  struct State;

  std::shared_ptr<State> _state;
  std::unique_ptr<CParallelThreadMgr> _pool;
  bool _started = false;
};

// Starts Instance() with the record; false (nothing started) when device_number, version or
// product is empty.
bool DataPostStart(std::shared_ptr<DataPostAppInfo> info);
void DataPostStop();
void DataPostSetUid(const std::string& uid);
std::shared_ptr<DataPostInfo> MakeDataPostInfo(const std::string& event, const Json::Value& extras);
