#include "media/SpeechRecognition.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncMsg.h"
#include "Task/FFMpegFuncTask.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/RunLeftovers.h"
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

// One recognition: what the steps read and what they leave for the next.
struct RecognitionJob {
  RecognitionJob(TaskContext* context, FFMpegFuncTask& task, FFMpegFuncMsg& msg)
      : context(context),
        task(task),
        msg(msg),
        video(task._funcType == FFMPEG_FUNC_VIDEO_TO_TEXT) {}

  TaskContext* context;
  FFMpegFuncTask& task;
  FFMpegFuncMsg& msg;
  bool video;
  std::wstring input;
  std::wstring output;
  std::wstring audio;
  Json::Value sentences;
  std::wstring errorText;

  // Every failed step ends the same way: the user's text, the log's line, false.
  bool Fail(const wchar_t* text, const wchar_t* logText) {
    errorText = text;
    MEDIA_LOG(2, L"VideoToText.%ls", logText);
    return false;
  }
};

// An audio file's sound goes into the job's folder beside the output, which must not outlive
// the recogniser's request, however the steps end.
class TmpFolderBesideOutput {
 public:
  explicit TmpFolderBesideOutput(RecognitionJob& job) : _job(job) {}
  ~TmpFolderBesideOutput() {
    if (!_job.video) DeleteTmpFolderBeside(_job.output, _job.task);
  }
  TmpFolderBesideOutput(const TmpFolderBesideOutput&) = delete;
  TmpFolderBesideOutput& operator=(const TmpFolderBesideOutput&) = delete;

 private:
  RecognitionJob& _job;
};

// The input exists and the output may be written there; the output is made ready for it.
bool CheckPaths(RecognitionJob& job) {
  const Json::Value& params = job.task._params;
  job.input = platform::Utf8ToWideString(JsonGetString(params, "input", ""));
  if (job.input.empty() || !IsFileWithBytes(job.input)) {
    return job.Fail(L"输入文件不存在!", L"输入文件不存在!");
  }
  job.output = platform::Utf8ToWideString(JsonGetString(params, "output", ""));
  if (job.output.empty()) return job.Fail(L"输出文件路径不能为空!", L"输出文件路径为空!");
  struct stat info {};
  if (::stat(platform::WideToUtf8String(job.output).c_str(), &info) == 0 &&
      !S_ISREG(info.st_mode)) {
    return job.Fail(L"输出文件路径无效!", L"输出文件路径无效!");
  }
  // The task has made the output's folder, or failed for it, before this work began.
  MakeFolderOf(job.output);
  return true;
}

// A video's sound is written into the store's "Temp", a folder of the program's in the store
// folder the settings name: when its disk is full, that disk is the one to free, not the one
// of the output folder the user chose, and the reason says so.
std::string StoreTempFailureReason(FailureCause cause, std::wstring folder) {
  if (cause != FailureCause::kDiskFull) return {};
  if (folder.size() > 1 && folder.back() == L'/') folder.pop_back();
  return platform::WideToUtf8String(FailureReasonText(cause) + L"：文件存储目录的临时文件夹“" +
                                    folder + L"”所在的磁盘已满");
}

// The input's sound as a 16 kHz mono MP3: a video's in the store's temporary folder, an audio
// file's in the job's folder beside the output.
bool ExtractAudio(RecognitionJob& job) {
  FFMpegFuncTask& task = job.task;
  task._progressOffset = 10;
  task._progressScale = 40;
  if (!(job.video ? MakeStoreTempFile(L".mp3", job.audio)
                  : MakeTmpFileBeside(L".mp3", job.audio, job.output, task))) {
    return job.Fail(L"音频转换失败!", L"音频转换失败! no file for the audio");
  }
  std::wstring folder;
  GetDirOfPath(folder, job.input);
  std::wstring runnerText;
  const StepResult extracted = RunFFmpeg(job.context, runnerText, task,
                                         {L"-y", L"-i", FFmpegPathArg(job.input), L"-ar", L"16000",
                                          L"-ac", L"1", L"-vn", FFmpegPathArg(job.audio)},
                                         true, folder);
  if (!extracted || !IsFileWithBytes(job.audio, 1)) {
    job.msg.failureCause = extracted.cause;
    if (job.video) {
      std::wstring temp;
      GetDirOfPath(temp, job.audio);
      if (const std::string reason = StoreTempFailureReason(extracted.cause, temp);
          !reason.empty()) {
        job.msg.result["reason"] = reason;
      }
    }
    return job.Fail(L"音频转换失败!", L"音频转换失败!");
  }
  return true;
}

// One request to the recogniser; its sentences, as it answered them.
bool RecognizeAudio(RecognitionJob& job) {
  FFMpegFuncTask& task = job.task;
  const Json::Value& params = task._params;
  const std::string noiseThreshold = JsonGetString(params, "noisethreshold", "");
  const std::string appKey = RecognizerAppKey(task._channel, JsonGetString(params, "lan", "zh"));
  Json::Value reply;
  const StepResult recognized = AliYunAudioRecognizer(SPEECH_IDENTITY(task), appKey, job.audio,
                                                      task._mediaDuration, reply, noiseThreshold);
  if (!recognized) {
    job.msg.failureCause = recognized.cause;
    // The recogniser's own word on why it refused ("message" of its answer), for the user.
    const std::string reason = reply.isObject() && reply.isMember("status")
                                   ? JsonGetString(reply, "message", "")
                                   : std::string();
    if (!reason.empty()) job.msg.result["reason"] = ServiceMessageReason(reason);
    return job.Fail(L"音频识别文字失败!", L"音频识别文字失败!");
  }
  const Json::Value flash =
      reply.isObject() ? reply.get("flash_result", Json::Value()) : Json::Value();
  if (!flash.isObject()) return job.Fail(L"音频识别文字失败!", L"音频识别文字失败!数据错误1");
  job.sentences = flash.get("sentences", Json::Value());
  if (!job.sentences.isArray()) {
    return job.Fail(L"音频识别文字失败!", L"音频识别文字失败!数据错误2");
  }
  return true;
}

bool ExtractAndRecognize(RecognitionJob& job) {
  const TmpFolderBesideOutput tmpFolder(job);
  return ExtractAudio(job) && RecognizeAudio(job);
}

// The document in the output file, unless the format writes none or nothing was heard.
bool SaveDocument(RecognitionJob& job, const RecognitionDocument& document, int outputFormat) {
  if (outputFormat == 0 || document.sentences.empty()) return true;
  // Sentences that are all empty make subtitles of no blocks: an empty file, which the
  // staging would take for a failed write.
  OutputStaging staging(job.output);
  StepResult saved =
      WriteFileSayingWhy(document.text.empty() ? job.output : staging.Path(), document.text);
  if (saved && !document.text.empty()) {
    saved = CommitStaging(staging);
    if (saved) TellOutput(job.msg.result, staging);
  }
  if (saved) return true;
  job.msg.failureCause = saved.cause;
  return job.Fail(L"保存识别结果失败!", L"保存识别结果失败!");
}

bool Recognize(RecognitionJob& job) {
  const Json::Value& params = job.task._params;
  if (!CheckPaths(job) || !ExtractAndRecognize(job)) return false;
  const int outputFormat = JsonGetInt(params, "outputformat", 1);
  const RecognitionDocument document = BuildRecognitionDocument(job.sentences, outputFormat);
  if (!SaveDocument(job, document, outputFormat)) return false;
  FFMpegFuncMsg& msg = job.msg;
  msg.result["text"] = JsonToString(document.sentences);
  msg.result["wordcount"] = outputFormat != 0 ? document.wordCount : 0;
  msg.result["file"] = platform::WideToUtf8String(job.input);
  if (outputFormat != 0) {
    msg.result["midfile"] = platform::WideToUtf8String(job.video ? job.audio : job.input);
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
  RecognitionJob job(context, task, *msg);
  const bool ok = Recognize(job);
  // Only a finished recognition hands the video's sound on ("midfile"); a failed one would leave
  // it, empty or whole, in the store's "Temp" until the exit.
  if (!ok && job.video && !job.audio.empty()) RemoveRunFile(job.audio);
  msg->msg = platform::WideToUtf8String(job.errorText);
  MEDIA_LOG(4, L"end VideoToText.");
  return ok;
}
