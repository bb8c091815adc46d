/*
 * Answers for several outside services, with either canned replies or plugged-in engines. A
 * request enters Route, which tries an override, then the fixed service paths, then the file
 * engine, and last the stored uploads and job audio. The service handlers check the token before
 * they do any work. StartJob creates the synthesis jobs, and QueryJob moves them on by one step
 * per poll. One mutex guards the canned answers, objects and jobs; engines are copied out under it
 * and called after it is released, so a slow engine does not hold up other requests.
 */
#include "service/CloudServices.h"

#include "service/FormParsers.h"
#include "service/MakerWebService.h"

#include <pugixml.hpp>

namespace standin {

namespace {

constexpr char kOcrPath[] = "/rest/2.0/ocr/v1/accurate_basic";
constexpr char kRecognizerPath[] = "/stream/v1/FlashRecognizer";
constexpr char kJobPath[] = "/rest/v1/tts/async";
constexpr char kSsmlPath[] = "/cognitiveservices/v1";
constexpr int kSpeechOk = 20000000;

Json::Value DefaultRecognizerAnswer() {
  Json::Value sentence;
  sentence["text"] = "hello";
  sentence["begin_time"] = 0;
  sentence["end_time"] = 1200;
  Json::Value answer;
  answer["task_id"] = "flash-1";
  answer["status"] = kSpeechOk;
  answer["message"] = "SUCCESS";
  answer["flash_result"]["duration"] = 1200;
  answer["flash_result"]["sentences"].append(sentence);
  return answer;
}

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so a character counts
// once however long it is: "é" is C3 A9, only C3 counts, and the result is 1.
std::size_t CodePoints(const std::string& utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Code points of every text node below the node, as the speech service counts what it speaks.
std::size_t SpokenCharacters(const pugi::xml_node& node) {
  std::size_t count = 0;
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      count += CodePoints(child.value());
    } else {
      // Elements add the text below them; comments and empty elements have no children and add 0.
      // Attribute values are not counted, so <speak>ab<break time="1s"/>c</speak> gives 3.
      count += SpokenCharacters(child);
    }
  }
  return count;
}

}  // namespace

// The handler captures this, so the object must stay at its address while the server can call it;
// the deleted copy operations see to that.
CloudServices::CloudServices()
    : _server(std::make_unique<LoopbackServer>(
          [this](const RecordedRequest& request) { return Route(request); })),
      _recognizerAnswer(DefaultRecognizerAnswer()) {
  _ocrLines = {"first line", "second line"};
}

// _server is declared before the maps and so destroyed after them. Stopping it here, while the
// members Route uses still exist, keeps a late request from reaching destroyed ones.
CloudServices::~CloudServices() { Stop(); }

bool CloudServices::Start() { return _server->Start(); }

void CloudServices::Stop() { _server->Stop(); }

std::string CloudServices::BaseUrl() const {
  return _hostUrl.empty() ? _server->BaseUrl() : _hostUrl;
}

// Written without the lock and read by BaseUrl the same way, so call it before requests come in.
void CloudServices::HostAt(std::string baseUrl) { _hostUrl = std::move(baseUrl); }

void CloudServices::SetEngines(Engines engines) {
  std::lock_guard<std::mutex> lock(_mutex);
  _engines = std::move(engines);
}

// Nothing is dropped here; a smaller limit takes effect at the next upload for objects and at the
// next StartJob for jobs.
void CloudServices::LimitStoredItems(std::size_t count) {
  std::lock_guard<std::mutex> lock(_mutex);
  _storedItemLimit = count;
}

std::string CloudServices::FileUrlPrefix() const { return BaseUrl() + "/files/"; }

// The file_url is built during this call, so a later HostAt does not change what the maker hands
// out. The synthetic handler keeps this pointer, so this object must outlive the maker's use of
// it.
void CloudServices::ServeTokensFrom(MakerWebService& maker) {
  Json::Value key;
  key["token"] = kTestUploadToken;
  key["file_url"] = FileUrlPrefix();
  key["file_save_path"] = kTestSaveFolder;
  maker.Succeed("voice/getkey", key);
  Json::Value ocr;
  ocr["access_token"] = kTestOcrToken;
  maker.Succeed("voice/ocr-token", ocr);
  Json::Value speech;
  speech["Id"] = kTestSpeechToken;
  speech["ExpireTime"] = 1900000000;
  maker.Succeed("voice/get-token", speech);
  Json::Value ssml;
  ssml["token"] = kTestSsmlToken;
  maker.Succeed("voice/microsoft-token", ssml);
  maker.Handle("voice/synthetic", [this](const ServiceCall& call) {
    JobPlan plan;
    std::function<JobPlan(const ServiceCall&)> planJob;
    {
      // The lock covers just the limit check and the copies. It must be gone before StartJob,
      // which takes the same non-recursive mutex and would otherwise deadlock.
      std::lock_guard<std::mutex> lock(_mutex);
      if (_textLimit > 0 && CodePoints(call.Field("text")) > _textLimit) {
        return MakerWebService::FailureReply(0, kTextTooLongMessage);
      }
      // The plan is copied, not used up: later jobs get it too until SetNextJobPlan replaces it. A
      // planJob engine overrides it entirely.
      plan = _nextPlan;
      planJob = _engines.planJob;
    }
    if (planJob) plan = planJob(call);
    const auto [taskId, requestId] = StartJob(plan);
    Json::Value data;
    data["task_id"] = taskId;
    data["request_id"] = requestId;
    return MakerWebService::SuccessReply(data);
  });
}

std::string CloudServices::StoredObject(const std::string& key) const {
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _objects.find(key);
  return found == _objects.end() ? std::string() : found->second;
}

void CloudServices::SetOcrLines(std::vector<std::string> lines) {
  std::lock_guard<std::mutex> lock(_mutex);
  _ocrLines = std::move(lines);
  // Clearing the error lets the lines through again, because Ocr answers a non-null error before
  // it looks at the lines.
  _ocrError = Json::Value();
}

void CloudServices::SetOcrError(int code, const std::string& message, const std::string& logId) {
  std::lock_guard<std::mutex> lock(_mutex);
  _ocrError = Json::Value(Json::objectValue);
  _ocrError["error_code"] = code;
  _ocrError["error_msg"] = message;
  _ocrError["log_id"] = logId;
}

std::string CloudServices::LastOcrImage() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _lastOcrImage;
}

void CloudServices::SetRecognizerAnswer(Json::Value answer) {
  std::lock_guard<std::mutex> lock(_mutex);
  _recognizerAnswer = std::move(answer);
}

void CloudServices::SetSsmlAudio(std::string audio) {
  std::lock_guard<std::mutex> lock(_mutex);
  _ssmlAudio = std::move(audio);
}

std::string CloudServices::LastSsml() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _lastSsml;
}

void CloudServices::SetTextLimit(std::size_t characters) {
  std::lock_guard<std::mutex> lock(_mutex);
  _textLimit = characters;
}

void CloudServices::SetNextJobPlan(JobPlan plan) {
  std::lock_guard<std::mutex> lock(_mutex);
  _nextPlan = std::move(plan);
}

// Both ids come from one serial number that is never reused, so the first job is "task-1" with
// "request-1". With a limit of 2, the third job drops "task-1", and later polls for it get the
// unknown task error.
std::pair<std::string, std::string> CloudServices::StartJob(JobPlan plan) {
  std::lock_guard<std::mutex> lock(_mutex);
  ++_jobSerial;
  const std::string taskId = "task-" + std::to_string(_jobSerial);
  Job job;
  job.plan = std::move(plan);
  job.requestId = "request-" + std::to_string(_jobSerial);
  _jobs[taskId] = job;
  _jobOrder.push_back(taskId);
  while (_storedItemLimit > 0 && _jobOrder.size() > _storedItemLimit) {
    _jobs.erase(_jobOrder.front());
    _jobOrder.pop_front();
  }
  return {taskId, job.requestId};
}

int CloudServices::PollCount(const std::string& taskId) const {
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _jobs.find(taskId);
  // 0 stands for a job not yet polled as well as for one that is unknown or already dropped.
  return found == _jobs.end() ? 0 : found->second.polls;
}

void CloudServices::Override(const std::string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(_mutex);
  _overrides[path] = std::move(reply);
}

void CloudServices::ClearOverride(const std::string& path) {
  std::lock_guard<std::mutex> lock(_mutex);
  _overrides.erase(path);
}

std::vector<RecordedRequest> CloudServices::Requests(const std::string& path) const {
  std::vector<RecordedRequest> matching;
  for (auto& request : _server->Requests()) {
    if (request.Path() == path) matching.push_back(std::move(request));
  }
  return matching;
}

Reply CloudServices::Route(const RecordedRequest& request) {
  const std::string path = request.Path();
  {
    // Overrides come first and ignore the method. The lock ends with this block because the
    // handlers below take the same mutex themselves.
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _overrides.find(path);
    if (found != _overrides.end()) return found->second;
  }
  // A service path asked with another method matches none of these lines and goes on to the file
  // engine and, failing that, to the 404 at the end.
  if (path == "/" && request.method == "POST") return Upload(request);
  if (path == kOcrPath && request.method == "POST") return Ocr(request);
  if (path == kRecognizerPath && request.method == "POST") return Recognize(request);
  if (path == kJobPath && request.method == "GET") return QueryJob(request);
  if (path == kSsmlPath && request.method == "POST") return Synthesize(request);
  std::function<Reply(const RecordedRequest&)> serveFile;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    serveFile = _engines.serveFile;
  }
  if (serveFile && (request.method == "GET" || request.method == "HEAD")) {
    Reply reply = serveFile(request);
    // A 404 from the engine means it does not have the path, so the stored uploads and job audio
    // still get their turn. Any other reply wins over them.
    if (reply.status != 404) return reply;
  }
  std::lock_guard<std::mutex> lock(_mutex);
  if (path.rfind("/files/", 0) == 0) {
    // "/files/" is 7 characters long, and keys are stored undecoded from the form, so
    // "/files/a%20b" looks up the key "a b".
    auto found = _objects.find(PercentDecode(path.substr(7)));
    if (found != _objects.end()) return Reply::Status(200, found->second);
  }
  if (path.rfind("/audio/", 0) == 0) {
    const std::string name = path.substr(7);
    // The task id is the name up to its first dot: "task-3.mp3" gives "task-3", and a name without
    // a dot is taken whole. The poll count is not checked here, so the audio can be fetched while
    // the job still reports RUNNING; a job planned to fail gives 404.
    auto found = _jobs.find(name.substr(0, name.find('.')));
    if (found != _jobs.end() && !found->second.plan.fails) {
      return Reply::Status(200, found->second.plan.audio);
    }
  }
  return Reply::Status(404, "not found");
}

Reply CloudServices::Upload(const RecordedRequest& request) {
  std::string file;
  std::string token;
  std::string key;
  // When a part name is repeated, the last one counts. A form without a file part stores an empty
  // object.
  for (const auto& part : SplitMultipart(request)) {
    if (part.name == "file") file = part.data;
    if (part.name == "token") token = part.data;
    if (part.name == "key") key = part.data;
  }
  Json::Value answer;
  if (token != kTestUploadToken) {
    answer["error"] = "bad token";
    return JsonReply(answer, 401);
  }
  if (key.empty()) {
    answer["error"] = "no key";
    return JsonReply(answer, 400);
  }
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // A key enters the order list once, so a second upload replaces the bytes but keeps the old
    // place in line. With a limit of 2, uploading a, b, a, c drops a.
    if (_objects.find(key) == _objects.end()) _objectOrder.push_back(key);
    _objects[key] = file;
    while (_storedItemLimit > 0 && _objectOrder.size() > _storedItemLimit) {
      _objects.erase(_objectOrder.front());
      _objectOrder.pop_front();
    }
  }
  answer["hash"] = Md5Hex(file);
  answer["key"] = key;
  return JsonReply(answer);
}

Reply CloudServices::Ocr(const RecordedRequest& request) {
  Json::Value answer;
  answer["log_id"] = 1234567;
  // The refusal is carried by the error fields in the JSON; unlike Upload and Recognize, no 401 is
  // passed.
  if (ValueOf(QueryOf(request), "access_token") != kTestOcrToken) {
    answer["error_code"] = 110;
    answer["error_msg"] = "Access token invalid or no longer valid";
    return JsonReply(answer);
  }
  const auto form = DecodeForm(request.body);
  std::function<Json::Value(const std::string&)> engine;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    engine = _engines.ocr;
  }
  if (engine) {
    // With an engine set, the canned lines and error are not consulted and LastOcrImage keeps its
    // earlier value.
    Json::Value recognised = engine(Base64Decode(ValueOf(form, "image")));
    recognised["log_id"] = answer["log_id"];
    return JsonReply(recognised);
  }
  std::lock_guard<std::mutex> lock(_mutex);
  // Stored before the error check, so LastOcrImage also shows an image that was answered with the
  // set error.
  _lastOcrImage = Base64Decode(ValueOf(form, "image"));
  if (!_ocrError.isNull()) return JsonReply(_ocrError);
  // Set explicitly so that an empty list of lines still gives an empty array instead of a missing
  // field.
  answer["words_result"] = Json::Value(Json::arrayValue);
  for (const auto& line : _ocrLines) {
    Json::Value words;
    words["words"] = line;
    answer["words_result"].append(words);
  }
  answer["words_result_num"] = static_cast<int>(_ocrLines.size());
  return JsonReply(answer);
}

Reply CloudServices::Recognize(const RecordedRequest& request) {
  if (ValueOf(QueryOf(request), "token") != kTestSpeechToken) {
    Json::Value answer;
    answer["status"] = 40000001;
    answer["message"] = "Gateway:ACCESS_DENIED:The token is invalid!";
    answer["task_id"] = "";
    return JsonReply(answer, 401);
  }
  std::function<Json::Value(const RecordedRequest&)> engine;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    engine = _engines.recognize;
  }
  if (engine) return JsonReply(engine(request));
  std::lock_guard<std::mutex> lock(_mutex);
  return JsonReply(_recognizerAnswer);
}

Reply CloudServices::QueryJob(const RecordedRequest& request) {
  const auto query = QueryOf(request);
  Json::Value answer;
  answer["status"] = 200;
  const std::string taskId = ValueOf(query, "task_id");
  answer["request_id"] = ValueOf(query, "request_id");
  if (ValueOf(query, "token") != kTestSpeechToken) {
    answer["error_code"] = 40000001;
    answer["error_message"] = "The token is invalid!";
    return JsonReply(answer);
  }
  std::lock_guard<std::mutex> lock(_mutex);
  auto found = _jobs.find(taskId);
  // A wrong app key and an unknown task get the same answer, and neither counts as a poll.
  if (ValueOf(query, "appkey") != kTestTtsAppKey || found == _jobs.end()) {
    answer["error_code"] = 40000002;
    answer["error_message"] = "unknown task or app key";
    return JsonReply(answer);
  }
  Job& job = found->second;
  ++job.polls;
  answer["data"]["task_id"] = taskId;
  // The count was raised just above, so with runningPolls 2 the first and second polls answer
  // RUNNING and the third gives the end. With 0 the first poll already does.
  if (job.polls <= job.plan.runningPolls) {
    answer["error_code"] = kSpeechOk;
    answer["error_message"] = "RUNNING";
    answer["data"]["audio_address"] = Json::Value();
  } else if (job.plan.fails) {
    answer["error_code"] = job.plan.failCode;
    answer["error_message"] = job.plan.failMessage;
  } else {
    answer["error_code"] = kSpeechOk;
    answer["error_message"] = "SUCCESS";
    // The default address leads back to the "/audio/" branch of Route, which finds the job by the
    // same task id.
    answer["data"]["audio_address"] = job.plan.audioAddress.empty()
                                          ? BaseUrl() + "/audio/" + taskId + ".mp3"
                                          : job.plan.audioAddress;
    answer["data"]["sentences"] = job.plan.sentences;
  }
  return JsonReply(answer);
}

Reply CloudServices::Synthesize(const RecordedRequest& request) {
  // The constant includes the scheme word, so the whole header value is compared.
  if (request.Header("Authorization") != kTestSsmlToken) return Reply::Status(401);
  pugi::xml_document document;
  if (!document.load_buffer(request.body.data(), request.body.size())) {
    return Reply::Status(400, "invalid SSML");
  }
  std::function<Reply(const std::string&, const RecordedRequest&)> engine;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counting starts at the document node, so all text below the root is included. By default
    // pugixml drops text nodes of white space alone, so indentation between elements does not use
    // up the limit.
    if (_textLimit > 0 && SpokenCharacters(document) > _textLimit) {
      return Reply::Status(400, "text too long");
    }
    engine = _engines.synthesize;
  }
  if (engine) return engine(request.body, request);
  std::lock_guard<std::mutex> lock(_mutex);
  // Reached only without an engine and within the text limit; otherwise LastSsml keeps the
  // previous document.
  _lastSsml = request.body;
  Reply reply = Reply::Status(200, _ssmlAudio);
  reply.headers.emplace_back("Content-Type", "audio/x-wav");
  return reply;
}

}  // namespace standin
