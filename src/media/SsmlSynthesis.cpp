/*
 * Runs one synthesis from the job's parameters to an audio file: it reads the request, prepares
 * local background music, builds the document, checks it and posts it. The steps stop at the first
 * failure, which leaves its text in errorText; failures of the music step and of the service also
 * set the message's failure cause.
 */
#include "media/SsmlSynthesis.h"

#include "Task/FFMpegFuncMsg.h"
#include "base/JsonHelper.h"
#include "base/RunLeftovers.h"
#include "media/AsyncSynthesis.h"
#include "media/MediaLog.h"
#include "media/SsmlDocument.h"
#include "media/SsmlText.h"
#include "net/CloudServiceApi.h"
#include "platform/Unicode.h"

namespace {

bool Synthesize(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                FFMpegFuncMsg& msg, const SynthesisTarget& target) {
  SsmlRequest request = ReadSsmlRequest(task._params);
  const std::wstring music = LocalMusicPath(task._params);
  // This must come before the document is built, which carries the music's address. Side files are
  // named after target.output, while the audio goes to target.writeTo.
  if (!music.empty()) {
    std::wstring failureText;
    if (const StepResult prepared = PrepareBgMusicUrl(context, failureText, task, target.output,
                                                      music, request.backgroundUrl);
        !prepared) {
      msg.failureCause = prepared.cause;
      errorText = failureText;
      MEDIA_LOG(2, L"MicrosoftTextToAudio.上传背景音乐失败！%ls", failureText.c_str());
      return false;
    }
  }
  // The last look at the stop flags: the request below is not given the context.
  if (IsJobStopped(task, context)) {
    errorText = L"任务被取消!";
    MEDIA_LOG(2, L"MicrosoftTextToAudio.任务被取消！");
    return false;
  }
  const std::string ssml = BuildSsmlDocument(request);
  if (!IsWellFormedXml(ssml)) {
    errorText = L"文本内容格式错误，无法转换!";
    MEDIA_LOG(2, L"MicrosoftTextToAudio.文本内容格式错误！");
    return false;
  }
  std::string message;
  const std::string format = JsonGetString(task._params, "format", "");
  const StepResult converted =
      MicrosoftTextConvertAudio(SPEECH_IDENTITY(task), ssml, format, target.writeTo, message);
  // A successful answer with an empty file still counts as a failure.
  if (converted && IsFileWithBytes(target.writeTo, 1)) return true;
  // The service, the connection or the disk: the cause tells the user which.
  msg.failureCause = converted.cause;
  errorText = L"提交文本转语音!";
  MEDIA_LOG(2, L"MicrosoftTextToAudio.提交文本转语音！%ls",
            platform::Utf8ToWideString(message).c_str());
  return false;
}

}  // namespace

bool MicrosoftTextToAudio(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                          const std::shared_ptr<FFMpegFuncMsg>& msg,
                          const SynthesisTarget& target) {
  MEDIA_LOG(4, L"begin MicrosoftTextToAudio.");
  const bool ok = Synthesize(context, errorText, task, *msg, target);
  MEDIA_LOG(4, L"end MicrosoftTextToAudio.");
  return ok;
}
