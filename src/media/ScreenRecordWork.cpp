/*
 * Runs FFmpeg as a child process that grabs the X display until it ends or a stop is asked for.
 * The request is checked before a folder is made or a process started; then one loop both drains
 * FFmpeg's output and polls for a stop. FFmpeg writes to a staging path, which is committed only
 * after a clean exit. A recording the user stops is a success too, as long as FFmpeg closes it
 * properly.
 */
#include "media/ScreenRecordWork.h"

#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/MediaLog.h"
#include "platform/ChildProcess.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <cstdlib>

namespace {

// A stop can come from the task itself or from the context's cancel event; the context and its
// event may both be null.
bool StopRequested(const FFMpegFuncTask& task, TaskContext* context) {
  return task.IsQuit() ||
         (context != nullptr && context->cancelEvent != nullptr && context->cancelEvent->IsSet());
}

std::vector<int> ParseRegion(const std::string& text) {
  std::vector<int> values;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma `comma` is npos, and the huge count that gives is cut by substr to the
    // rest of the text. atoi reads an empty or non-numeric field as 0, so "10,,30" gives 10, 0,
    // 30.
    values.push_back(std::atoi(text.substr(start, comma - start).c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return values;
}

}  // namespace

std::vector<std::wstring> ScreenRecordInputArgs(const FFMpegFuncTask& task,
                                                const std::wstring& display) {
  const Json::Value& params = task._params;
  // FFmpeg applies options to the next file named, so all of these must stay before -i; after it
  // they would count as output options.
  std::vector<std::wstring> args = {L"-y", L"-f", L"x11grab", L"-framerate",
                                    std::to_wstring(JsonGetInt(params, "fps", 15))};
  if (JsonGetBool("show_region", params, false)) args.insert(args.end(), {L"-show_region", L"1"});
  if (!JsonGetBool("draw_mouse", params, true)) args.insert(args.end(), {L"-draw_mouse", L"0"});
  const std::string region = JsonGetString(params, "cap_pos", "");
  if (!region.empty()) {
    const std::vector<int> v = ParseRegion(region);
    // Corners become an offset and a size: "10,20,650,500" gives -grab_x 10, -grab_y 20 and
    // -video_size 640x480. With a wrong count, a negative corner or an empty rectangle, the region
    // arguments are left out.
    if (v.size() == 4 && v[0] >= 0 && v[1] >= 0 && v[2] > v[0] && v[3] > v[1]) {
      args.insert(args.end(), {L"-grab_x", std::to_wstring(v[0]), L"-grab_y", std::to_wstring(v[1]),
                               L"-video_size",
                               std::to_wstring(v[2] - v[0]) + L"x" + std::to_wstring(v[3] - v[1])});
    }
  }
  args.insert(args.end(), {L"-i", display});
  return args;
}

bool RecordScreen(FFMpegFuncTask& task, TaskContext* context,
                  const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin RecordScreen.");
  // The way out of RecordScreen from here on: it stores the message, empty on success, logs the
  // end and hands `ok` back for the caller to return.
  auto finish = [&](const std::string& failure, bool ok) {
    if (!failure.empty()) MEDIA_LOG(2, L"RecordScreen: %hs", failure.c_str());
    msg->msg = failure;
    MEDIA_LOG(4, L"end RecordScreen.");
    return ok;
  };
  if (StopRequested(task, context)) return finish("任务被取消!", false);
  const std::wstring output = platform::Utf8ToWideString(JsonGetString(task._params, "output", ""));
  if (output.empty()) return finish("输出文件路径不能为空!", false);
  // A window is found by its title only on the Windows desktop; recording the whole screen in
  // its place would show what the user did not choose to show.
  if (JsonGetBool("capwindows", task._params, false) &&
      !JsonGetString(task._params, "title", "").empty()) {
    return finish("不支持录制单个窗口!", false);
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return finish("没有可录制的屏幕!", false);

  MakeFolderOf(output);
  OutputStaging staging(output);
  std::vector<std::wstring> args = ScreenRecordInputArgs(task, platform::Utf8ToWideString(display));
  // With libx264, -qp 0 is lossless and ultrafast spends the least time on a frame, at the price
  // of a larger file.
  args.insert(args.end(), {L"-pix_fmt", L"yuv420p", L"-preset", L"ultrafast", L"-qp", L"0",
                           L"-vcodec", L"libx264", staging.Path(), L"-hide_banner"});
  const std::wstring configDir = GetConfigDir();
  if (!configDir.empty() && platform::GetPrivateProfileInt(L"Param", L"logffmpegparam", 0,
                                                           configDir + L"config.ini") != 0) {
    MEDIA_LOG(4, L"%ls", JoinArgsForLog(args).c_str());
  }

  platform::ChildProcessOptions options;
  options.program = platform::WideToUtf8String(task._ffmpegExe);
  for (const std::wstring& arg : args) options.args.push_back(platform::WideToUtf8String(arg));
  // Without this pipe the "q" that ends a recording could not be sent.
  options.inputPipe = true;
  platform::ChildProcess child;
  if (const int error = child.Start(options); error != 0) {
    return finish("CreateProcess failed (" + std::to_string(error) + ")!\n", false);
  }

  // FFmpeg's console output is read and dropped: a full pipe would stop the recording.
  char buffer[4096];
  bool stopped = false;
  for (;;) {
    if (!stopped && StopRequested(task, context)) {
      stopped = true;
      child.WriteInput("q");
      child.CloseInput();
      if (!child.WaitForExit(kRecordStopGrace)) {
        child.Kill();
        child.WaitForExit(std::chrono::milliseconds(1000));
        return finish("用户取消!", false);
      }
      break;
    }
    std::size_t count = 0;
    // The 100 ms limit brings the loop back to the stop check even while FFmpeg prints nothing.
    const auto read = child.Read(buffer, sizeof buffer, count, std::chrono::milliseconds(100));
    if (read == platform::ChildProcess::kData || read == platform::ChildProcess::kTimedOut) {
      continue;
    }
    // Output closed: FFmpeg is ending, or stopped by the user a moment ago.
    if (!child.WaitForExit(std::chrono::milliseconds(100))) continue;
    break;
  }
  // Commit stands last so that the short circuit keeps it from running after a signal or a
  // non-zero exit code.
  if (child.TermSignal() != 0 || child.ExitCode() != 0 || !staging.Commit()) {
    return finish(stopped ? "用户取消!" : "屏幕录制失败!", false);
  }
  TellOutput(msg->result, staging);
  return finish("", true);
}
