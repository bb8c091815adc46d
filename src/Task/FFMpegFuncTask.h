#pragma once

#include "Task/FFMpegFuncMsg.h"
#include "logic/BaseAsyncTask.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TaskMgr;

// The one background task of the media engine: a function type, a JSON parameter text and two
// caller strings. Run reads the common parameters, refuses types that need the FFmpeg plug-in
// when it is missing, calls the work function of the type and posts exactly one final message;
// work functions post progress as they go.
//
// The work functions live in the media area, above this one, so they reach the task through a
// table filled at start-up; a type whose function is not in the table ends with a failed final
// message that says so.
class FFMpegFuncTask : public BaseAsyncTask {
 public:
  using WorkFunction = std::function<bool(FFMpegFuncTask& task, TaskContext* context,
                                          const std::shared_ptr<FFMpegFuncMsg>& msg)>;
  // Receives every message of the task; MsgMgr::Instance() under MSG_FFMPEG_FUNC by default.
  using Poster = std::function<void(const std::shared_ptr<FFMpegFuncMsg>& msg)>;

  static void SetWorkFunction(int funcType, WorkFunction function);
  static WorkFunction GetWorkFunction(int funcType);

  // Whether Run refuses the type without the plug-in.
  static bool NeedsPlugIn(int funcType, bool getCover);

  FFMpegFuncTask(int funcType, std::string tag1, std::string tag2, std::string paramText,
                 Poster poster = {});

  // Creates the task and hands it to the task manager under the name "FFMpeg"; the task id.
  static int32_t Start(TaskMgr& taskMgr, int funcType, const std::string& tag1,
                       const std::string& tag2, const std::string& paramText);

  void Run(TaskContext* context) override;
  TaskFailureMsg MakeFailureMsg() override;

  std::shared_ptr<FFMpegFuncMsg> MakeMsg() const;
  // The value goes out unchanged: neither clamped nor throttled.
  void PostProgress(int progress);
  void Post(const std::shared_ptr<FFMpegFuncMsg>& msg);
  bool IsQuit() const { return quitRequested.load(); }

  // Read and written by the work functions and the FFmpeg runner on the task's worker.
  int _funcType = 0;
  Json::Value _params;
  std::string _paramText;
  std::string _tag1;
  std::string _tag2;
  std::wstring _ffmpegPath;  // ends with '/'
  std::wstring _ffmpegExe;
  int _mediaDuration = 0;
  int _cutDuration = 0;
  int _lastPercent = 0;
  int64_t _lastProgressTime = 0;
  int _progressOffset = 0;
  int _progressScale = 100;
  std::string _channel;
  std::string _subChannel;
  std::string _loginToken;
  std::string _userId;
  std::string _deviceId;
  // Names this job's own temporary folder; made on first use.
  std::wstring _jobKey;
  // The progress parser's clock, in seconds (a seam for tests).
  std::function<int64_t()> _clock;

 private:
  void ResolveOutputPath();
  void ReadCommonParams();
  bool Dispatch(TaskContext* context, const std::shared_ptr<FFMpegFuncMsg>& msg);

  Poster _poster;
};
