/*
 * Serves the task list model in tests without running anything: what the model asks for or
 * announces is appended to public vectors in call order, and what it reads, such as files, time
 * and keys, comes from fields the test sets.
 */
#pragma once

#include "pages/TaskCenterModel.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Records what the task list asks of the program; files exist when listed in `files`.
class FakeTaskCenterHost : public ITaskCenterHost {
 public:
  struct Start {
    int funcType;
    std::string params;
    std::string callerTag;
    std::string extra;
  };

  // The request is recorded even when it is refused. A refusal returns -1 and uses up no id, so
  // the next accepted start still gets the next number.
  int64_t StartTask(int funcType, const std::string& params, const std::string& callerTag,
                    const std::string& extra) override {
    starts.push_back({funcType, params, callerTag, extra});
    if (refuseStarts) return -1;
    return nextTaskId++;
  }
  void RequestQuit(int64_t taskId) override { quits.push_back(taskId); }
  bool FileExists(const std::wstring& path) override { return files.count(path) != 0; }
  // A file that is not listed gives 0, the same as an empty one; only FileExists tells them apart.
  uint64_t FileSize(const std::wstring& path) override {
    auto it = files.find(path);
    return it == files.end() ? 0 : it->second;
  }
  void ReportEvent(const std::string& event) override { events.push_back(event); }
  // Flattened into the event list as text: 3000 and 4 become "tts_duration_overrun:3000:4".
  void ReportTtsDurationOverrun(int duration, int wordsCount) override {
    events.push_back("tts_duration_overrun:" + std::to_string(duration) + ":" +
                     std::to_string(wordsCount));
  }
  int64_t Now() override { return now; }
  int64_t NewRowKey() override { return nextKey++; }
  void OnTaskChanged(int64_t key) override { changed.push_back(key); }
  void OnTaskEnded(int64_t key) override { ended.push_back(key); }
  void OnNotViewedCountChanged(int count) override { badge = count; }

  std::vector<Start> starts;
  std::vector<int64_t> quits;
  std::map<std::wstring, uint64_t> files;
  std::vector<std::string> events;
  std::vector<int64_t> changed;
  std::vector<int64_t> ended;
  // The clock stands still until a test moves it. Row keys count from 100 and task ids from 1, so
  // the first ones of each cannot be mistaken for one another.
  int64_t now = 1000;
  int64_t nextKey = 100;
  int64_t nextTaskId = 1;
  bool refuseStarts = false;
  // Keeps the latest count only, not the changes that led to it.
  int badge = 0;
};
