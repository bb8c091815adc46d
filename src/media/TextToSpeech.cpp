#include "media/TextToSpeech.h"

#include "Task/FFMpegFuncHelpers.h"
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

bool Refuse(std::wstring& errorText, const wchar_t* text, const wchar_t* logged) {
  errorText = text;
  MEDIA_LOG(2, L"TextToAudio.%ls", logged);
  return false;
}

// Steps 3 to 5: whether the request may go to a service at all; false with errorText set.
bool CheckRequest(TaskContext* context, FFMpegFuncTask& task, const std::wstring& output,
                  std::wstring& errorText) {
  const Json::Value& params = task._params;
  if (IsJobStopped(task, context)) return Refuse(errorText, L"任务被取消!", L"任务被取消！");
  task._progressOffset = 0;
  task.PostProgress(0);
  if (JsonGetString(params, "input", "").empty()) {
    return Refuse(errorText, L"输入内容为空!", L"输入内容为空！");
  }
  if (output.empty()) return Refuse(errorText, L"输出文件路径不能为空!", L"输出文件路径为空！");
  const std::wstring music = LocalMusicPath(params);
  if (!music.empty() && IsSameFile(music, output)) {
    // The audio would take the music's place before the music is read.
    return Refuse(errorText, L"输出文件不能与背景音乐文件相同!", L"输出文件与背景音乐相同！");
  }
  // A folder (or device) under the name the user's output asks for would take the audio only
  // after the service had been paid for it, and then refuse it. A name of the run's own in the
  // store's Temp is another matter: whatever stands there is not this run's speech, and the new
  // speech stays under its staging name (OutputStaging).
  if (FileExists(output) && !IsFileWithBytes(output) &&
      !IsStoreTempFile(output, StoredStoreTempDir())) {
    return Refuse(errorText, L"输出文件路径无效!", L"输出文件路径无效！");
  }
  return true;
}

// Only speech this run made under the name is played again, with the sentences it wrote beside
// it. Any other file there (an empty one an interrupted run left, the user's own, a pipe or a
// folder) is no speech of this text: it is spoken anew.
bool ReuseSpokenFile(const Json::Value& params, const std::wstring& output, Json::Value& result) {
  if (!IsRunFile(output) || !IsFileWithBytes(output, 1)) return false;
  if (JsonGetBool("needsentences", params, false)) {
    // A side file somebody else put there is not read: it may be anything, a pipe too.
    const std::wstring side = SideFileName(output, kSentenceFileEnd);
    std::string sentences;
    if (IsRunFile(side)) ReadFileToString(sentences, side);
    result["sentencestext"] = sentences;
  }
  return true;
}

// The sentences beside the speech, written as the speech is: under a staging name, then
// renamed without going over whatever stands under the side file's name (in the store's Temp,
// over the run's own earlier one only). False when they could not be written; a name somebody
// else holds keeps its file, and the sentences are then in the result only.
bool WriteSentencesBeside(const std::wstring& audio, const std::string& sentences) {
  const std::wstring side = SideFileName(audio, kSentenceFileEnd);
  std::wstring folder;
  GetDirOfPath(folder, side);
  const std::wstring staging = folder + StagingFileName(NewFreshNumberW(), kSentenceFileEnd);
  if (!WriteRunFile(staging, sentences)) return false;
  const bool runs = IsStoreTempFile(side, StoredStoreTempDir());
  const platform::RenameResult renamed =
      runs ? RenameRunFile(staging, side)
           : platform::RenameWithoutReplacing(platform::WideToUtf8String(staging),
                                              platform::WideToUtf8String(side));
  if (renamed) {
    // Beside the user's speech it is the user's, as the speech is.
    if (!runs) ForgetRunFile(staging);
    return true;
  }
  RemoveRunFile(staging);
  if (!renamed.NameWasTaken()) return false;
  MEDIA_LOG(3, L"TextToAudio: %ls is taken; the sentences are in the result only", side.c_str());
  return true;
}

// Steps 7 to 9 for speech not made yet: the service speaks into a staging file, which takes the
// output's name only where it may. `output` is then where the speech lies.
bool SpeakAnew(TaskContext* context, FFMpegFuncTask& task,
               const std::shared_ptr<FFMpegFuncMsg>& msg, ISpeechClock& clock, std::wstring& output,
               std::wstring& errorText) {
  // The task has made the output's folder, or failed for it, before the service was asked.
  // Nothing under the output's name is deleted: the audio takes the name only where it may.
  const int anchorType = JsonGetInt(task._params, "anchorType", 0);
  msg->result["anchorType"] = anchorType;
  OutputStaging staging(output);
  const SynthesisTarget target{output, staging.Path()};
  const bool synthesized = anchorType == 1
                               ? MicrosoftTextToAudio(context, errorText, task, msg, target)
                               : AliTextToAudio(context, errorText, task, msg, target, clock);
  if (!synthesized) return false;
  if (const StepResult committed = CommitStaging(staging); !committed) {
    msg->failureCause = committed.cause;
    return Refuse(errorText, L"保存音频文件失败!", L"保存音频文件失败！");
  }
  output = staging.Output();
  TellOutput(msg->result, staging);
  // The side file goes beside the audio where it lies once committed (a numbered name when
  // somebody else took the output's meanwhile), and only once the audio is there. A preview's
  // speech kept under its staging name is never played again, so its sentences live only in
  // the result.
  if (msg->result.isMember("sentencestext") && staging.Output() != staging.Path() &&
      !WriteSentencesBeside(output, msg->result["sentencestext"].asString())) {
    return Refuse(errorText, L"保存句子时间文件失败!", L"保存句子时间文件失败！");
  }
  return true;
}

// Steps 3 to 10 of the job; false with errorText set on failure. A failed job leaves nothing
// under the output's name (its staging file goes with it), and deletes nothing there either:
// what stands there is not the job's.
bool RunTextToAudio(TaskContext* context, FFMpegFuncTask& task,
                    const std::shared_ptr<FFMpegFuncMsg>& msg, ISpeechClock& clock,
                    std::wstring& errorText) {
  const Json::Value& params = task._params;
  std::wstring output = platform::Utf8ToWideString(JsonGetString(params, "output", ""));
  if (!CheckRequest(context, task, output, errorText)) return false;
  if (!ReuseSpokenFile(params, output, msg->result) &&
      !SpeakAnew(context, task, msg, clock, output, errorText)) {
    return false;
  }
  std::string text = UnifyLineEnds(JsonGetString(params, "input", ""));
  RemoveMarkupTags(text);
  XmlUnescape(text);
  msg->result["wordscount"] = JsonGetInt(params, "wordscount", 0);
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
