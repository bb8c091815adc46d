#include "media/TextToSpeech.h"

#include "Task/FFMpegFuncMsg.h"
#include "Task/FFMpegFuncTask.h"
#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/JsonHelper.h"
#include "base/RunLeftovers.h"
#include "media/AsyncSynthesis.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaInfoWork.h"
#include "media/MediaLog.h"
#include "media/SpeechClock.h"
#include "media/SpeechJob.h"
#include "media/SpeechRecognition.h"
#include "media/SsmlSynthesis.h"
#include "media/SsmlText.h"
#include "platform/Unicode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool FileExists(const std::wstring& path) {
  struct stat info {};
  return ::stat(platform::WideToUtf8String(path).c_str(), &info) == 0;
}

// Steps 3 to 10 of the job; false with errorText set on failure. A failed job leaves nothing
// under the output's name (its staging file goes with it), and deletes nothing there either:
// what stands there is not the job's.
bool RunTextToAudio(TaskContext* context, FFMpegFuncTask& task,
                    const std::shared_ptr<FFMpegFuncMsg>& msg, ISpeechClock& clock,
                    std::wstring& errorText) {
  const Json::Value& params = task._params;
  const int wordsCount = JsonGetInt(params, "wordscount", 0);
  if (IsJobStopped(task, context)) {
    errorText = L"任务被取消!";
    MEDIA_LOG(2, L"TextToAudio.任务被取消！");
    return false;
  }
  task._progressOffset = 0;
  task.PostProgress(0);
  const std::string input = JsonGetString(params, "input", "");
  if (input.empty()) {
    errorText = L"输入内容为空!";
    MEDIA_LOG(2, L"TextToAudio.输入内容为空！");
    return false;
  }
  std::wstring output = platform::Utf8ToWideString(JsonGetString(params, "output", ""));
  if (output.empty()) {
    errorText = L"输出文件路径不能为空!";
    MEDIA_LOG(2, L"TextToAudio.输出文件路径为空！");
    return false;
  }
  const std::wstring music = LocalMusicPath(params);
  if (!music.empty() && IsSameFile(music, output)) {
    // The audio would take the music's place before the music is read.
    errorText = L"输出文件不能与背景音乐文件相同!";
    MEDIA_LOG(2, L"TextToAudio.输出文件与背景音乐相同！");
    return false;
  }
  if (FileExists(output) && !IsFileWithBytes(output)) {
    // A folder (or device) under the output's name would take the audio only after the
    // service had been paid for it, and then refuse it.
    errorText = L"输出文件路径无效!";
    MEDIA_LOG(2, L"TextToAudio.输出文件路径无效！");
    return false;
  }
  std::string text = UnifyLineEnds(input);
  // Only speech this run made under the name is played again. Any other file there (an empty one
  // an interrupted run left, the user's own) is no speech of this text: it is spoken anew, and
  // takes the name only where it may (OutputStaging).
  if (IsRunFile(output) && IsFileWithBytes(output, 1)) {
    if (JsonGetBool("needsentences", params, false)) {
      std::string sentences;
      ReadFileToString(sentences, output + kSentenceFileEnd);
      msg->result["sentencestext"] = sentences;
    }
  } else {
    // The task has made the output's folder, or failed for it, before the service was asked.
    // Nothing under the output's name is deleted before the audio is there to take its place.
    const int anchorType = JsonGetInt(params, "anchorType", 0);
    msg->result["anchorType"] = anchorType;
    OutputStaging staging(output);
    const SynthesisTarget target{output, staging.Path()};
    const bool synthesized = anchorType == 1
                                 ? MicrosoftTextToAudio(context, errorText, task, msg, target)
                                 : AliTextToAudio(context, errorText, task, msg, target, clock);
    if (!synthesized) return false;
    if (const StepResult committed = CommitStaging(staging); !committed) {
      msg->failureCause = committed.cause;
      errorText = L"保存音频文件失败!";
      MEDIA_LOG(2, L"TextToAudio.保存音频文件失败！");
      return false;
    }
    output = staging.Output();
    TellOutput(msg->result, staging);
    // The side file goes beside the audio where it lies once committed (a numbered name when
    // somebody else took the output's meanwhile), and only once the audio is there. A preview's
    // speech kept under its staging name is never played again, so its sentences live only in
    // the result.
    if (msg->result.isMember("sentencestext") && staging.Output() != staging.Path()) {
      const std::wstring side = output + kSentenceFileEnd;
      const std::string sentences = msg->result["sentencestext"].asString();
      if (!(IsStoreTempFile(side, StoredStoreTempDir()) ? WriteRunFile(side, sentences)
                                                        : WriteStringToFile(side, sentences))) {
        errorText = L"保存句子时间文件失败!";
        MEDIA_LOG(2, L"AliTextToAudio.保存句子时间文件失败！");
        return false;
      }
    }
  }
  RemoveMarkupTags(text);
  XmlUnescape(text);
  msg->result["wordscount"] = wordsCount;
  msg->result["text"] = text;
  msg->result["file"] = platform::WideToUtf8String(output);
  GetMediaInfo(context, output, task, true, msg);
  return true;
}

}  // namespace

bool TextToAudio(TaskContext* context, FFMpegFuncTask& task,
                 const std::shared_ptr<FFMpegFuncMsg>& msg, ISpeechClock& clock) {
  MEDIA_LOG(4, L"begin TextToAudio.");
  std::wstring errorText;
  const bool ok = RunTextToAudio(context, task, msg, clock, errorText);
  msg->msg = platform::WideToUtf8String(errorText);
  MEDIA_LOG(4, L"end TextToAudio.");
  return ok;
}

void RegisterSpeechWorkFunctions(ISpeechClock* clock) {
  ISpeechClock* const used = clock != nullptr ? clock : &SystemSpeechClock();
  const auto synthesis = [used](FFMpegFuncTask& task, TaskContext* context,
                                const std::shared_ptr<FFMpegFuncMsg>& msg) {
    return TextToAudio(context, task, msg, *used);
  };
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_TEXT_TO_AUDIO_TRY, synthesis);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_TEXT_TO_AUDIO, synthesis);
  const auto recognition = [](FFMpegFuncTask& task, TaskContext* context,
                              const std::shared_ptr<FFMpegFuncMsg>& msg) {
    return VideoToText(context, task, msg);
  };
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_TO_TEXT, recognition);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_AUDIO_TO_TEXT, recognition);
}
