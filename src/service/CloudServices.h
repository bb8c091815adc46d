#pragma once

#include <json/value.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/LoopbackServer.h"
#include "service/ServiceSupport.h"

namespace standin {

class MakerWebService;
struct ServiceCall;

// Tokens the maker's web service hands out (ServeTokensFrom) and the cloud services accept.
inline constexpr char kTestUploadToken[] = "upload-token-7";
inline constexpr char kTestOcrToken[] = "ocr-token-7";
inline constexpr char kTestSpeechToken[] = "speech-token-7";
inline constexpr char kTestSsmlToken[] = "Bearer ssml-token-7";
inline constexpr char kTestSaveFolder[] = "user/7/";

// The outside services of the media work on one loopback port, with the request and reply
// formats the client speaks:
//   POST /                                object storage form upload (file, token, key)
//   POST /rest/2.0/ocr/v1/accurate_basic  OCR (access_token query; image, paragraph form)
//   POST /stream/v1/FlashRecognizer       flash recognition (query; raw audio body)
//   GET  /rest/v1/tts/async               state of an asynchronous synthesis job
//   POST /cognitiveservices/v1            SSML synthesis (audio body)
//   GET  /files/<key>, /audio/<task>.mp3  stored uploads and finished job audio
// A wrong token is refused in each service's own way. The SSML service parses the document it
// receives and refuses one that is not XML with 400; both synthesis services refuse a text
// longer than the limit.
class CloudServices {
 public:
  // How an asynchronous synthesis job ends: after `runningPolls` answers of "RUNNING", done
  // with its audio, or failed with `failCode`.
  struct JobPlan {
    int runningPolls = 2;
    bool fails = false;
    int failCode = 41020001;
    std::string failMessage = "TASK_FAILED";
    std::string audio = "ID3 fake mp3 audio";
    // Reported instead of the job's own "/audio/<task>.mp3" address when not empty.
    std::string audioAddress;
    Json::Value sentences = Json::Value(Json::arrayValue);
  };

  // Work done by real engines instead of the canned answers; each one left empty keeps the
  // canned answer. They are called after the token checks, from connection threads.
  struct Engines {
    // The OCR answer for the image bytes: "words_result" (and its count) or "error_code" and
    // "error_msg"; "log_id" is added.
    std::function<Json::Value(const std::string& image)> ocr;
    // The recogniser's whole answer to the request (query and raw audio body).
    std::function<Json::Value(const RecordedRequest& request)> recognize;
    // The answer to an SSML document that parsed as XML and is within the text limit.
    std::function<Reply(const std::string& ssml, const RecordedRequest& request)> synthesize;
    // The plan of a job "voice/synthetic" starts, from its fields.
    std::function<JobPlan(const ServiceCall& call)> planJob;
    // GET requests on paths the services do not know (404 when empty or when it answers 404).
    std::function<Reply(const RecordedRequest& request)> serveFile;
  };

  CloudServices();
  ~CloudServices();
  CloudServices(const CloudServices&) = delete;
  CloudServices& operator=(const CloudServices&) = delete;

  bool Start();
  void Stop();
  // "http://127.0.0.1:<port>": the host setting of every cloud service.
  std::string BaseUrl() const;

  // Hosting on another server: the base URL that server answers on (used in the addresses the
  // services hand out) and the answer to one request. Start is then never called.
  void HostAt(std::string baseUrl);
  Reply Route(const RecordedRequest& request);
  void SetEngines(Engines engines);
  // Keeps at most that many uploaded objects and finished jobs, dropping the oldest (0: all), so
  // a long-running host does not grow without end.
  void LimitStoredItems(std::size_t count);

  // Answers the token paths of the maker's service with these services' tokens, and
  // "voice/synthetic" by starting a job with the next plan.
  void ServeTokensFrom(MakerWebService& maker);

  // Object storage: the bytes stored under a key (empty when none) and the URL prefix handed out
  // as "file_url".
  std::string StoredObject(const std::string& key) const;
  std::string FileUrlPrefix() const;

  // OCR: the lines the next recognitions return, or the error they answer.
  void SetOcrLines(std::vector<std::string> lines);
  void SetOcrError(int code, const std::string& message, const std::string& logId);
  // The image bytes of the last recognition, decoded from the form.
  std::string LastOcrImage() const;

  // Flash recognition: the whole answer of the next recognitions (default: status 20000000 with
  // one sentence).
  void SetRecognizerAnswer(Json::Value answer);

  // SSML synthesis: the audio of the next answers (empty: a 200 without a body).
  void SetSsmlAudio(std::string audio);
  // The last document the SSML service received and accepted as XML.
  std::string LastSsml() const;

  // Longest text both synthesis services take, in characters (code points) of the SSML text
  // content or of the submitted "text" field; 0 for no limit. "voice/synthetic" answers a longer
  // text with code 0 and kTextTooLongMessage, the SSML service with 400.
  void SetTextLimit(std::size_t characters);
  static constexpr char kTextTooLongMessage[] = "文本长度超过限制";

  // Asynchronous synthesis.
  void SetNextJobPlan(JobPlan plan);
  // task id and request id of a new job.
  std::pair<std::string, std::string> StartJob(JobPlan plan);
  int PollCount(const std::string& taskId) const;

  // Replaces every answer on the path (a 500, a bad body, Reply::Silent()).
  void Override(const std::string& path, Reply reply);
  // Back to the service's own answers on the path.
  void ClearOverride(const std::string& path);
  std::vector<RecordedRequest> Requests(const std::string& path) const;

 private:
  struct Job {
    JobPlan plan;
    std::string requestId;
    int polls = 0;
  };

  Reply Upload(const RecordedRequest& request);
  Reply Ocr(const RecordedRequest& request);
  Reply Recognize(const RecordedRequest& request);
  Reply QueryJob(const RecordedRequest& request);
  Reply Synthesize(const RecordedRequest& request);

  std::unique_ptr<LoopbackServer> _server;
  mutable std::mutex _mutex;
  std::map<std::string, Reply> _overrides;
  std::map<std::string, std::string> _objects;
  std::vector<std::string> _ocrLines;
  Json::Value _ocrError;
  std::string _lastOcrImage;
  Json::Value _recognizerAnswer;
  std::string _ssmlAudio = "RIFF fake wave audio";
  std::string _lastSsml;
  std::size_t _textLimit = 0;
  JobPlan _nextPlan;
  std::map<std::string, Job> _jobs;
  int _jobSerial = 0;
  std::string _hostUrl;
  Engines _engines;
  std::size_t _storedItemLimit = 0;
  std::deque<std::string> _objectOrder;
  std::deque<std::string> _jobOrder;
};

}  // namespace standin
