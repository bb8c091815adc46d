/*
 * Carries out what TaskCenterModel asks of its host by passing each call on to the task manager,
 * the file helpers, the usage reporters or the clock. Its only state is the two handlers and the
 * optional task manager, all set from outside; a notice whose handler is unset is dropped.
 */
#include "pages/TaskCenterRuntime.h"

#include "base/CommonHelper.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "logic/TaskMgr.h"
#include "net/DataPostEvents.h"
#include "ui/PageTaskHandOver.h"
#include "ui/UIMgr.h"

#include <ctime>
#include <map>

int64_t TaskCenterRuntime::StartTask(int funcType, const std::string& params,
                                     const std::string& callerTag, const std::string& extra) {
  return StartPageTaskDirectly(funcType, params, callerTag, extra);
}

void TaskCenterRuntime::RequestQuit(int64_t taskId) {
  std::shared_ptr<BaseAsyncTask> task =
      (taskMgr ? *taskMgr : TaskMgr::Instance()).GetTask(static_cast<int32_t>(taskId));
  // Only raises a flag and returns at once; the task may still be running afterwards.
  if (task && task->running.load()) task->quitRequested.store(true);
}

bool TaskCenterRuntime::FileExists(const std::wstring& path) {
  return !path.empty() && RegularFileExists(path);
}

uint64_t TaskCenterRuntime::FileSize(const std::wstring& path) {
  uint64_t size = 0;
  // A size that cannot be read comes back as 0, just like an empty file.
  return GetFileSizeByPath(path, size) ? size : 0;
}

void TaskCenterRuntime::ReportEvent(const std::string& event) {
  // The names must match those TaskCenterModel reports; an unlisted one is only logged.
  static const std::map<std::string, void (*)()> reporters = {
      {"tts_success", &ReportTtsSuccess},
      {"file_voice_success", &ReportFileVoiceSuccess},
      {"audio_client_success", &ReportAudioClientSuccess},
      {"video_voice_success", &ReportVideoVoiceSuccess},
      {"video_text_success", &ReportVideoTextSuccess},
      {"synthesis_success", &ReportSynthesisSuccess},
      {"synthesis_failed", &ReportSynthesisFailed},
  };
  auto it = reporters.find(event);
  if (it != reporters.end()) {
    it->second();
  } else {
    LOG_WARN(L"no reporter for the event %hs", event.c_str());
  }
}

// The leading :: picks the global function; without it the method would call itself.
void TaskCenterRuntime::ReportTtsDurationOverrun(int duration, int wordsCount) {
  ::ReportTtsDurationOverrun(duration, wordsCount);
}

int64_t TaskCenterRuntime::Now() { return static_cast<int64_t>(std::time(nullptr)); }

// May be zero or negative; AddTask asks again until the key is positive and unused.
int64_t TaskCenterRuntime::NewRowKey() { return RowKeyFromGuid(NewGuidStringA()); }

void TaskCenterRuntime::OnTaskChanged(int64_t key) {
  if (onTaskChanged) onTaskChanged(key);
}

void TaskCenterRuntime::OnTaskEnded(int64_t) { UIMgr::Instance().OnTaskEnded(); }

void TaskCenterRuntime::OnNotViewedCountChanged(int count) {
  if (onNotViewedCountChanged) onNotViewedCountChanged(count);
}
