/*
 * Turns text into speech through a cloud service that accepts a job first and finishes it later.
 * AliTextToAudio runs one job on the calling thread: it uploads local background music if there is
 * any, checks the text, submits it, polls for the result and downloads the audio to the target's
 * writeTo path. The steps hand over through the job's members: Submit leaves the ids that Poll
 * asks with, and Poll leaves the address and sentences that Download uses. Failure comes back as
 * false with a text for the user, often with a cause on the message. Progress stands at 20 after
 * submission and 80 when the download starts.
 */
#include "media/AsyncSynthesis.h"

#include "Task/FFMpegFuncHelpers.h"
#include "Task/FFMpegFuncMsg.h"
#include "base/AppPaths.h"
#include "base/FFmpegPlugin.h"
#include "base/FailureReason.h"
#include "base/FileUtil.h"
#include "base/FormatUtil.h"
#include "base/JsonHelper.h"
#include "base/RunLeftovers.h"
#include "media/FFmpegArgs.h"
#include "media/FFmpegPaths.h"
#include "media/FFmpegRunner.h"
#include "media/MediaLog.h"
#include "media/SpeechClock.h"
#include "media/SsmlText.h"
#include "net/CloudServiceApi.h"
#include "net/DataPostEvents.h"
#include "net/HttpDownload.h"
#include "net/ServerApiEndpoints.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kStatusOk = 20000000;
constexpr int kStatusTokenRejected = 40000001;
// Counts failures in a row, since a token obtained sets the count back to 0. The comparison is
// greater-than, so it is the 51st failure that ends the job.
constexpr int kMaxTokenFailures = 50;
constexpr int kRetryMs = 500;
constexpr int kTokenRetryMs = 100;

std::wstring Wide(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

// After one of these statuses Poll waits kRetryMs and asks again; other error statuses, apart from
// a rejected token, end the job.
bool IsTransientStatus(int status) {
  return status == 40000005 || status == 50000000 || status == 50000001;
}

// The finished audio comes from an address in the service's answer: only over TLS, except from
// this machine (the loopback stand-ins of the tests and of the local service program).
// Hours of speech even as uncompressed wave: anything larger is not the job's audio, and an
// answer without end would otherwise fill the disk.
constexpr int64_t kDefaultAudioLimit = int64_t{1} << 30;
// Atomic because the limit may be set on one thread while a job on another reads it. The default
// is 1073741824 bytes.
std::atomic<int64_t> g_audioLimit{kDefaultAudioLimit};

// Compares prefixes, case included. Each local prefix ends in a colon or a slash, so a longer host
// name that merely begins with "localhost" does not match.
bool IsAcceptableAudioAddress(const std::string& url) {
  if (url.rfind("https://", 0) == 0) return true;
  for (const char* local : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                            "http://localhost/", "http://[::1]:", "http://[::1]/"}) {
    if (url.rfind(local, 0) == 0) return true;
  }
  return false;
}

// The submission's failure as the user should read it: the service's own words when it gave
// any, else what kind of failure it was.
std::wstring SubmissionFailureText(int errorCode, const std::string& serviceMsg) {
  if (!serviceMsg.empty()) return Wide(serviceMsg);
  if (errorCode == 0x2000000) return L"网络连接失败，提交文字转语音请求失败!";
  if (errorCode == 0x1000003) return L"服务器返回的数据有误，提交文字转语音请求失败!";
  return L"提交文字转语音请求失败!";
}

// Gives the codes that SubmissionFailureText reads: 0x1000003 for an answer that is not JSON, and
// 0x2000000 for whatever has no case here, which the user sees as a network failure. A refusal by
// the service becomes -1, whose text is the general one unless the service sent its own.
int ErrorCodeOf(int serviceResult) {
  switch (serviceResult) {
    case kServiceOk:
      return 0;
    case kServiceNotJson:
      return 0x1000003;
    case kServiceCodeNotOne:
      return -1;
    default:
      return 0x2000000;
  }
}

}  // namespace

// Allows 50 ms per character but at least 30 seconds, and gives up after ten times the estimate.
// 1500 characters give an estimate of 75000 ms, a timeout of 750000 ms and a query every 4000 ms;
// 100 characters fall under the minimum and give 30000, 300000 and 1000 ms.
TtsPollPlan MakeTtsPollPlan(int64_t characters) {
  TtsPollPlan plan;
  const int64_t estimate = std::max<int64_t>(characters * 50, 30000);
  // The cap at a tenth of INT32_MAX keeps the estimate within int, and ten times the estimate
  // within 32 bits too.
  plan.estimateMs = static_cast<int>(std::min<int64_t>(estimate, INT32_MAX / 10));
  plan.timeoutMs = int64_t{10} * plan.estimateMs;
  plan.periodMs = characters > 1000 ? 4000 : characters > 200 ? 2000 : characters > 50 ? 1000 : 500;
  return plan;
}

// Maps the elapsed share of the estimate onto 20 to 80, the range between submission and download.
// The factor 100000 turns seconds into milliseconds and the ratio into percent: 30 seconds of an
// estimated 60000 ms are 50 percent and give 50. A job that overruns its estimate stays at 80, and
// the lower bound of 1 prevents a division by zero.
int TtsPollProgress(int64_t elapsedSeconds, int estimateMs) {
  const int64_t percent =
      std::clamp<int64_t>(elapsedSeconds * 100000 / std::max(estimateMs, 1), 0, 100);
  return static_cast<int>(20 + static_cast<double>(percent) * 0.6);
}

// Zero or a negative number restores the default limit. Download reads the value when it starts,
// so a change does not affect a download already running.
void SetSynthesisAudioLimit(int64_t bytes) {
  g_audioLimit = bytes > 0 ? bytes : kDefaultAudioLimit;
}

// Tags are removed before entities are decoded. In the other order an escaped "&lt;b&gt;" that
// belongs to the spoken text would become a tag and vanish.
std::string CleanSentenceText(std::string text) {
  RemoveMarkupTags(text);
  text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
  XmlUnescape(text);
  return text;
}

std::wstring LocalMusicPath(const Json::Value& params) {
  return Wide(JsonGetString(params, "bg_music_file_path", ""));
}

std::map<std::string, std::string> MakeSynthesisFields(const Json::Value& params) {
  std::map<std::string, std::string> fields;
  // The input may carry speech markup and goes in unescaped, while the watermark is plain text and
  // is escaped so that its characters cannot break the markup. Run checks the joined text for
  // well-formedness later.
  fields["text"] = UnifyLineEnds(JsonGetString(params, "input", "")) +
                   XmlEscapeText(JsonGetString(params, "textWaterMark", ""));
  for (const char* key : {"format", "voice", "device", "volume", "speech_rate", "pitch_rate"}) {
    fields[key] = JsonGetString(params, key, "");
  }
  fields["flag"] = "1";
  // These four are sent only when the parameters contain them, unlike the six above, which are
  // sent empty. For "bg_music" the presence itself matters: Run uploads a local file only if this
  // field is absent.
  for (const char* key : {"bg_music_voice", "text_delay", "bg_delay", "bg_music"}) {
    if (params.isObject() && params.isMember(key)) fields[key] = JsonGetString(params, key, "");
  }
  return fields;
}

// Converts the music to a small mono MP3 beside the output, uploads it and returns its address in
// url. An empty failureText serves as the signal that nothing has gone wrong so far, and it
// decides whether the upload takes place. Once the temporary file has been asked for, every way
// out deletes the folder again.
StepResult PrepareBgMusicUrl(TaskContext* context, std::wstring& failureText, FFMpegFuncTask& task,
                             const std::wstring& output, const std::wstring& music,
                             std::string& url) {
  failureText.clear();
  if (!IsFileWithBytes(music)) {
    failureText = L"背景音乐文件不存在!";
    return StepResult::Failure();
  }
  std::wstring converted;
  if (!MakeTmpFileBeside(L".mp3", converted, output, task)) {
    // The folder beside the output cannot take the music's copy.
    failureText = L"上传背景音乐失败!";
    DeleteTmpFolderBeside(output, task);
    return StepResult::Failure();
  }
  std::wstring folder;
  GetDirOfPath(folder, music);
  std::wstring runnerText;
  // 16000 Hz and one channel keep the upload small. "-vn" leaves out a cover picture, which FFmpeg
  // treats as a video stream.
  const StepResult ran = RunFFmpeg(context, runnerText, task,
                                   {L"-y", L"-i", FFmpegPathArg(music), L"-ar", L"16000", L"-ac",
                                    L"1", L"-vn", FFmpegPathArg(converted)},
                                   true, folder);
  // The original file stays the choice when the conversion fails and FFmpeg is not installed; the
  // service then gets the music as the user supplied it.
  std::wstring upload = music;
  StepResult result = StepResult::Failure();
  if (ran && IsFileWithBytes(converted, 1)) {
    upload = converted;
  } else if (IsJobStopped(task, context)) {
    failureText = L"任务被取消!";
  } else if (ran.cause == FailureCause::kDiskFull ||
             ran.cause == FailureCause::kNoWritePermission) {
    // The music is fine; the folder beside the output cannot take its copy.
    failureText = L"上传背景音乐失败!";
    result.cause = ran.cause;
  } else if (IsFFmpegPlugInInstalledIn(task._ffmpegPath)) {
    // FFmpeg reads every audio format the service takes: a file it refuses would only fail
    // at the service, after the upload and the submission.
    failureText = L"背景音乐不是有效的音频文件!";
  }
  if (failureText.empty()) {
    std::string message;
    result = UploadFileToStorage(SPEECH_IDENTITY(task), upload, url, message);
    // An upload that succeeded without returning an address is useless for the submission, so it
    // is turned into a failure.
    if (result && url.empty()) result = StepResult::Failure(FailureCause::kBadAnswer);
    if (!result) MEDIA_LOG(2, L"PrepareBgMusicUrl: %hs", message.c_str());
  }
  // The converted copy lies in this folder, so the folder can go only after the upload has read
  // it.
  DeleteTmpFolderBeside(output, task);
  if (!result && failureText.empty()) failureText = L"上传背景音乐失败!";
  return result;
}

namespace {

// One synthesis job from submission to download.
class AsyncSynthesisJob {
 public:
  AsyncSynthesisJob(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                    const std::shared_ptr<FFMpegFuncMsg>& msg, const SynthesisTarget& target,
                    ISpeechClock& clock)
      : _context(context),
        _errorText(errorText),
        _task(task),
        _msg(msg),
        _target(target),
        _clock(clock) {}

  // Runs the steps in order and stops at the first that fails, with _errorText already set by that
  // step.
  bool Run() {
    const Json::Value& params = _task._params;
    _needSentences = JsonGetBool("needsentences", params, false);
    auto fields = MakeSynthesisFields(params);
    const std::wstring music = LocalMusicPath(params);
    // Music given as an address takes precedence; the local file is uploaded only when no
    // "bg_music" field was sent.
    if (fields.count("bg_music") == 0 && !music.empty()) {
      std::string url;
      std::wstring failureText;
      if (const StepResult prepared =
              PrepareBgMusicUrl(_context, failureText, _task, _target.output, music, url);
          !prepared) {
        _msg->failureCause = prepared.cause;
        _errorText = failureText;
        MEDIA_LOG(2, L"AliTextToAudio.上传背景音乐失败！%ls", failureText.c_str());
        return false;
      }
      fields["bg_music"] = url;
    }
    // The text is a fragment that may have no single root element, so it is wrapped in one for the
    // check. A mistake in the markup is thus found before anything is submitted.
    if (!IsWellFormedXml("<speak>" + fields["text"] + "</speak>")) {
      _errorText = L"文本内容格式错误，无法转换!";
      MEDIA_LOG(2, L"AliTextToAudio.文本内容格式错误！");
      return false;
    }
    // The last look at a cancellation before the service is given the job.
    if (Stopped()) return false;
    if (!Submit(fields)) return false;
    _task._progressOffset = 20;
    _task.PostProgress(20);
    // Counts UTF-16 units of the input with its markup but without the watermark, so a character
    // outside the basic plane counts as two. The number only sets the waiting times.
    const int64_t characters =
        static_cast<int64_t>(Utf16LengthOfUtf8(UnifyLineEnds(JsonGetString(params, "input", ""))));
    _plan = MakeTtsPollPlan(characters);
    Poll();
    // A filled address is the one sign that Poll succeeded; its other ways out leave it empty.
    if (!_audioAddress.empty()) return Download();
    // _lastStatus starts as kStatusOk, so a job that ended before any status arrived sends no
    // failure event.
    if (_lastStatus != kStatusOk) {
      std::string report = _taskId + "," + _requestId + "," + std::to_string(_lastStatus);
      if (!_statusText.empty()) report += "," + _statusText;
      ReportFailEvent("tts_fail", report);
    }
    return false;
  }

 private:
  // Sets the cancellation text as well as answering, so a caller only has to return.
  bool Stopped() {
    if (!IsJobStopped(_task, _context)) return false;
    _errorText = L"任务被取消!";
    MEDIA_LOG(2, L"AliTextToAudio.任务被取消！");
    return true;
  }

  bool Submit(const std::map<std::string, std::string>& fields) {
    Json::Value reply;
    const ServiceAnswer result = VoiceSynthetic(SPEECH_IDENTITY(_task), fields, reply);
    _msg->errorCode = ErrorCodeOf(result.result);
    const std::string serviceMsg = JsonGetString(reply, "msg", "");
    if (_msg->errorCode != 0) {
      _msg->failureCause = result.cause;
      _errorText = SubmissionFailureText(_msg->errorCode, serviceMsg);
      MEDIA_LOG(2, L"AliTextToAudio.提交文字转语音请求失败！");
      return false;
    }
    // After an accepted submission the service's own message stays in _errorText until a later
    // step replaces it. A filled text is therefore no sign of failure; the returned bool is.
    _errorText = Wide(serviceMsg);
    const Json::Value data = reply.isObject() ? reply.get("data", Json::Value()) : Json::Value();
    _taskId = JsonGetString(data, "task_id", "");
    _requestId = JsonGetString(data, "request_id", "");
    if (!data.isObject() || _taskId.empty()) {
      // A success answer without its job cannot be followed; its "msg" would only say success.
      _errorText = L"解析提交文字转语音响应数据失败!";
      MEDIA_LOG(2, L"AliTextToAudio.解析提交文字转语音响应数据失败！");
      return false;
    }
    return true;
  }

  // Every retry goes back to the top of the loop, where cancellation and the deadline are tested
  // first, so no kind of repeated failure can outlast the timeout. The loop ends with either
  // _audioAddress or _errorText set for the caller.
  void Poll() {
    const int64_t start = _clock.NowSeconds();
    std::string token;
    int tokenFailures = 0;
    FailureCause tokenCause = FailureCause::kNone;
    while (true) {
      if (Stopped()) return;
      // The clock counts whole seconds. With the shortest plan of 300000 ms the wait ends once 300
      // seconds have passed.
      if ((_clock.NowSeconds() - start) * 1000 >= _plan.timeoutMs) {
        _errorText = L"转换超时!";
        // Whether the service stopped answering or never finished, it is the wait that ran out.
        _msg->failureCause = FailureCause::kNoAnswer;
        MEDIA_LOG(2, L"AliTextToAudio.转换超时！");
        return;
      }
      if (tokenFailures > kMaxTokenFailures) {
        _errorText = L"获取token失败!";
        _msg->failureCause = tokenCause;
        MEDIA_LOG(2, L"AliTextToAudio.获取token失败！");
        return;
      }
      // One token serves many queries; a new one is fetched only at the start and after the
      // service has rejected the old one.
      if (token.empty()) {
        Json::Value reply;
        if (const ServiceAnswer answer = VoiceGetToken(SPEECH_IDENTITY(_task), reply);
            answer != kServiceOk) {
          tokenCause = answer.cause;
          ++tokenFailures;
          _clock.Sleep(kRetryMs, _context);
          continue;
        }
        const Json::Value data =
            reply.isObject() ? reply.get("data", Json::Value()) : Json::Value();
        token = JsonGetString(data, "Id", "");
        if (token.empty()) {
          tokenCause = FailureCause::kBadAnswer;
          ++tokenFailures;
          _clock.Sleep(kTokenRetryMs, _context);
          continue;
        }
      }
      tokenFailures = 0;
      Json::Value reply;
      // A query without a usable answer keeps the token and the last known status and counts as no
      // token failure.
      if (!AliYunQueryTtsTask(_taskId, _requestId, token, reply, _task._channel)) {
        _clock.Sleep(kRetryMs, _context);
        continue;
      }
      _lastStatus = JsonGetInt(reply, "error_code", 0);
      _statusText = JsonGetString(reply, "error_message", "");
      // The token has failed here, not the job: with the token empty, the next round fetches
      // another and asks about the same task again.
      if (_lastStatus == kStatusTokenRejected) {
        token.clear();
        continue;
      }
      if (IsTransientStatus(_lastStatus)) {
        _clock.Sleep(kRetryMs, _context);
        continue;
      }
      if (_lastStatus != kStatusOk) {
        MEDIA_LOG(2, L"AliTextToAudio.查询转换任务出错，errorcdoe=%d！", _lastStatus);
        // The job's own failure, not the submission's answer (which said the job was accepted).
        _errorText = _statusText.empty() ? L"文字转语音失败(" + std::to_wstring(_lastStatus) + L")!"
                                         : L"文字转语音失败: " + Wide(_statusText);
        if (!_statusText.empty()) _msg->result["reason"] = ServiceMessageReason(_statusText);
        return;
      }
      const Json::Value data = reply.isObject() ? reply.get("data", Json::Value()) : Json::Value();
      // A status of kStatusOk alone only says that the query worked; the text "SUCCESS" says that
      // the job is finished. Even then the loop goes on until an audio address is there, because
      // without one there is nothing to download.
      if (_statusText == "SUCCESS") {
        if (!data.isObject()) {
          _clock.Sleep(_plan.periodMs, _context);
          continue;
        }
        _audioAddress = JsonGetString(data, "audio_address", "");
        if (!_audioAddress.empty()) {
          _sentences = data.get("sentences", Json::Value());
          return;
        }
      }
      _clock.Sleep(_plan.periodMs, _context);
      _task.PostProgress(TtsPollProgress(_clock.NowSeconds() - start, _plan.estimateMs));
    }
  }

  // The cleaned sentences go into the result; the caller writes them beside the audio once it
  // knows the audio's final name.
  bool WriteSentences() {
    // Sentences that were not asked for or did not come are no failure, since the audio itself has
    // been downloaded.
    if (!_needSentences || !_sentences.isArray() || _sentences.empty()) return true;
    Json::Value cleaned(Json::arrayValue);
    for (const Json::Value& element : _sentences) {
      if (!element.isObject()) continue;
      // Copying the element keeps its other fields, so only "text" changes.
      Json::Value copy = element;
      copy["text"] = CleanSentenceText(JsonGetString(element, "text", ""));
      cleaned.append(copy);
    }
    const std::string text = JsonToString(cleaned);
    _msg->result["sentencestext"] = text;
    return true;
  }

  bool Download() {
    _task._progressOffset = 80;
    _task.PostProgress(80);
    bool downloaded = false;
    FailureCause failure = FailureCause::kNone;
    if (IsAcceptableAudioAddress(_audioAddress)) {
      HttpDownload download;
      download.maxFileBytes = g_audioLimit.load();
      // The download's part files beside the staging file are the run's as that is: a run
      // killed mid-download leaves them to the next start, not for good.
      std::vector<std::wstring> parts;
      // The callback holds a reference to the local list, so it may run only while DownloadFile
      // does. A file that cannot be recorded is logged and the download continues.
      download.onFileMade = [&parts](const std::string& path) {
        parts.push_back(platform::Utf8ToWideString(path));
        if (!RecordRunFile(parts.back())) {
          MEDIA_LOG(2, L"AliTextToAudio: the download's file %hs is not recorded", path.c_str());
        }
      };
      downloaded = download.DownloadFile(nullptr, _audioAddress,
                                         platform::WideToUtf8String(_target.writeTo), nullptr);
      // The records are dropped after a failed download as well, because the run was not killed
      // and nothing is left for the next start to clear.
      for (const std::wstring& made : parts) RemoveRunFile(made);
      // A download reported as successful still counts as failed when the file is empty.
      downloaded = downloaded && IsFileWithBytes(_target.writeTo, 1);
      failure = download.LastFailureCause();
      // Tested before the general failure so that the user learns that the size was the reason.
      if (!downloaded && download.ExceededMaxFileBytes()) {
        _errorText = L"音频文件过大，下载失败!";
        MEDIA_LOG(2, L"AliTextToAudio: audio beyond %lld bytes at %hs",
                  static_cast<long long>(download.maxFileBytes), _audioAddress.c_str());
        return false;
      }
    } else {
      MEDIA_LOG(2, L"AliTextToAudio: refused audio address %hs", _audioAddress.c_str());
    }
    // A refused address arrives here too, with the cause still kNone because no download was
    // tried.
    if (!downloaded) {
      _errorText = L"下载音频文件失败!";
      _msg->failureCause = failure;
      MEDIA_LOG(2, L"AliTextToAudio.下载音频文件失败！");
      return false;
    }
    return WriteSentences();
  }

  TaskContext* _context;
  std::wstring& _errorText;
  FFMpegFuncTask& _task;
  std::shared_ptr<FFMpegFuncMsg> _msg;
  // Held by reference, like the task, the error text and the clock; the caller's objects have to
  // outlive the job.
  const SynthesisTarget& _target;
  ISpeechClock& _clock;
  bool _needSentences = false;
  std::string _taskId;
  std::string _requestId;
  TtsPollPlan _plan;
  int _lastStatus = kStatusOk;
  std::string _statusText;
  std::string _audioAddress;
  Json::Value _sentences;
};

}  // namespace

// Blocks until the audio is downloaded or the job has failed, timed out or been stopped. The job
// object lives for a single statement, so the references it holds cannot outlast the caller's
// arguments.
bool AliTextToAudio(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                    const std::shared_ptr<FFMpegFuncMsg>& msg, const SynthesisTarget& target,
                    ISpeechClock& clock) {
  MEDIA_LOG(4, L"begin AliTextToAudio.");
  const bool ok = AsyncSynthesisJob(context, errorText, task, msg, target, clock).Run();
  MEDIA_LOG(4, L"end AliTextToAudio.");
  return ok;
}
