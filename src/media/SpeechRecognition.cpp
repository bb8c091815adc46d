#include "media/SpeechRecognition.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncMsg.h"
#include "Task/FFMpegFuncTask.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaLog.h"
#include "media/RecognitionDocument.h"
#include "media/SpeechJob.h"
#include "net/CloudServiceApi.h"
#include "net/ServiceSettings.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

const char* const kDefaultAsrAppKeyChinese = "QvAsrAppKeyZh016";
const char* const kDefaultAsrAppKeyEnglish = "QvAsrAppKeyEn016";

namespace {

// The input exists and the output may be written there; the output is made ready for it.
bool CheckPaths(const Json::Value& params, std::wstring& input, std::wstring& output,
                std::wstring& errorText) {
  input = platform::Utf8ToWideString(JsonGetString(params, "input", ""));
  if (input.empty() || !IsFileWithBytes(input)) {
    errorText = L"输入文件不存在!";
    MEDIA_LOG(2, L"VideoToText.输入文件不存在!");
    return false;
  }
  output = platform::Utf8ToWideString(JsonGetString(params, "output", ""));
  if (output.empty()) {
    errorText = L"输出文件路径不能为空!";
    MEDIA_LOG(2, L"VideoToText.输出文件路径为空!");
    return false;
  }
  struct stat info {};
  if (::stat(platform::WideToUtf8String(output).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    errorText = L"输出文件路径无效!";
    MEDIA_LOG(2, L"VideoToText.输出文件路径无效!");
    return false;
  }
  // The task has made the output's folder, or failed for it, before this work began.
  PrepareOutputFile(output);
  return true;
}

// The input's sound as a 16 kHz mono MP3: a video's in the store's temporary folder, an audio
// file's in the job's folder beside the output.
bool ExtractAudio(TaskContext* context, FFMpegFuncTask& task, FFMpegFuncMsg& msg, bool video,
                  const std::wstring& input, const std::wstring& output, std::wstring& audio,
                  std::wstring& errorText) {
  task._progressOffset = 10;
  task._progressScale = 40;
  if (!(video ? MakeStoreTempFile(L".mp3", audio)
              : MakeTmpFileBeside(L".mp3", audio, output, task))) {
    if (!video) DeleteTmpFolderBeside(output, task);
    errorText = L"音频转换失败!";
    MEDIA_LOG(2, L"VideoToText.音频转换失败! no file for the audio");
    return false;
  }
  std::wstring folder;
  GetDirOfPath(folder, input);
  std::wstring runnerText;
  const StepResult extracted = RunFFmpeg(context, runnerText, task,
                                         {L"-y", L"-i", FFmpegPathArg(input), L"-ar", L"16000",
                                          L"-ac", L"1", L"-vn", FFmpegPathArg(audio)},
                                         true, folder);
  if (!extracted || !IsFileWithBytes(audio, 1)) {
    if (!video) DeleteTmpFolderBeside(output, task);
    msg.failureCause = extracted.cause;
    errorText = L"音频转换失败!";
    MEDIA_LOG(2, L"VideoToText.音频转换失败!");
    return false;
  }
  return true;
}

// One request to the recogniser; its sentences, as it answered them.
bool RecognizeAudio(FFMpegFuncTask& task, FFMpegFuncMsg& msg, bool video, const std::wstring& audio,
                    const std::wstring& output, Json::Value& sentences, std::wstring& errorText) {
  const Json::Value& params = task._params;
  const std::string noiseThreshold = JsonGetString(params, "noisethreshold", "");
  const std::string appKey = RecognizerAppKey(task._channel, JsonGetString(params, "lan", "zh"));
  Json::Value reply;
  const StepResult recognized = AliYunAudioRecognizer(SPEECH_IDENTITY(task), appKey, audio,
                                                      task._mediaDuration, reply, noiseThreshold);
  if (!video) DeleteTmpFolderBeside(output, task);
  if (!recognized) {
    msg.failureCause = recognized.cause;
    errorText = L"音频识别文字失败!";
    MEDIA_LOG(2, L"VideoToText.音频识别文字失败!");
    // The recogniser's own word on why it refused ("message" of its answer), for the user.
    const std::string reason = reply.isObject() && reply.isMember("status")
                                   ? JsonGetString(reply, "message", "")
                                   : std::string();
    if (!reason.empty()) msg.result["reason"] = ServiceMessageReason(reason);
    return false;
  }
  const Json::Value flash =
      reply.isObject() ? reply.get("flash_result", Json::Value()) : Json::Value();
  if (!flash.isObject()) {
    errorText = L"音频识别文字失败!";
    MEDIA_LOG(2, L"VideoToText.音频识别文字失败!数据错误1");
    return false;
  }
  sentences = flash.get("sentences", Json::Value());
  if (!sentences.isArray()) {
    errorText = L"音频识别文字失败!";
    MEDIA_LOG(2, L"VideoToText.音频识别文字失败!数据错误2");
    return false;
  }
  return true;
}

// The document in the output file, unless the format writes none or nothing was heard.
bool SaveDocument(FFMpegFuncMsg& msg, const RecognitionDocument& document, int outputFormat,
                  const std::wstring& output, std::wstring& errorText) {
  if (outputFormat == 0 || document.sentences.empty()) return true;
  // Sentences that are all empty make subtitles of no blocks: an empty file, which the
  // staging would take for a failed write.
  OutputStaging staging(output);
  StepResult saved =
      WriteFileSayingWhy(document.text.empty() ? output : staging.Path(), document.text);
  if (saved && !document.text.empty()) saved = CommitStaging(staging);
  if (saved) return true;
  msg.failureCause = saved.cause;
  errorText = L"保存识别结果失败!";
  MEDIA_LOG(2, L"VideoToText.保存识别结果失败!");
  return false;
}

bool Recognize(TaskContext* context, FFMpegFuncTask& task, FFMpegFuncMsg& msg,
               std::wstring& errorText) {
  const Json::Value& params = task._params;
  const bool video = task._funcType == FFMPEG_FUNC_VIDEO_TO_TEXT;
  std::wstring input;
  std::wstring output;
  std::wstring audio;
  Json::Value sentences;
  if (!CheckPaths(params, input, output, errorText) ||
      !ExtractAudio(context, task, msg, video, input, output, audio, errorText) ||
      !RecognizeAudio(task, msg, video, audio, output, sentences, errorText)) {
    return false;
  }
  const int outputFormat = JsonGetInt(params, "outputformat", 1);
  const RecognitionDocument document = BuildRecognitionDocument(sentences, outputFormat);
  if (!SaveDocument(msg, document, outputFormat, output, errorText)) return false;
  msg.result["text"] = JsonToString(document.sentences);
  msg.result["wordcount"] = outputFormat != 0 ? document.wordCount : 0;
  msg.result["file"] = platform::WideToUtf8String(input);
  if (outputFormat != 0) {
    msg.result["midfile"] = platform::WideToUtf8String(video ? audio : input);
  }
  msg.result["fileduration"] = JsonGetInt64(params, "fileduration", 0);
  return true;
}

}  // namespace

std::string RecognizerAppKey(const std::string& product, const std::string& language) {
  return language == "eng"
             ? GetServiceSetting(product, kKeyAsrAppKeyEnglish, kDefaultAsrAppKeyEnglish)
             : GetServiceSetting(product, kKeyAsrAppKeyChinese, kDefaultAsrAppKeyChinese);
}

bool VideoToText(TaskContext* context, FFMpegFuncTask& task,
                 const std::shared_ptr<FFMpegFuncMsg>& msg) {
  MEDIA_LOG(4, L"begin VideoToText.");
  std::wstring errorText;
  const bool ok = Recognize(context, task, *msg, errorText);
  msg->msg = platform::WideToUtf8String(errorText);
  MEDIA_LOG(4, L"end VideoToText.");
  return ok;
}
