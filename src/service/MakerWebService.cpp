/*
 * Answers the web service's requests from a table of handlers keyed by path, and records each call
 * for later inspection. A request arrives in Route on a connection thread of the loopback server,
 * is taken apart and signature-checked by Decode, recorded, and then answered by its handler or by
 * a default success. Succeed, Fail and Answer all end in Handle, which fills the table. One mutex
 * guards the table, the record and the keep flag, since tests read and change them while requests
 * are being served.
 */
#include "service/MakerWebService.h"

namespace standin {

// Decode fills either parts or form, so joining the two lists keeps the order sent.
std::vector<std::string> ServiceCall::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& part : parts) names.push_back(part.name);
  for (const auto& field : form) names.push_back(field.first);
  return names;
}

std::string ServiceCall::Field(const std::string& name) const {
  for (const auto& part : parts) {
    if (part.name == name) return part.data;
  }
  return ValueOf(form, name);
}

// The pointer leads into this call's own parts, so it lasts only as long as the call and its parts
// are left in place.
const MultipartPart* ServiceCall::Part(const std::string& name) const {
  for (const auto& part : parts) {
    if (part.name == name) return &part;
  }
  return nullptr;
}

// Tells a field sent empty from one not sent; Field returns an empty string for both.
bool ServiceCall::HasField(const std::string& name) const {
  for (const auto& name2 : FieldNames()) {
    if (name2 == name) return true;
  }
  return false;
}

// The server's handler holds this object's address, which stays valid because the class can't be
// copied and the destructor stops the server.
MakerWebService::MakerWebService(std::string salt)
    : _salt(std::move(salt)),
      _server(std::make_unique<LoopbackServer>(
          [this](const RecordedRequest& request) { return Route(request); })) {}

// Stop has to come first: the handler table and the mutex are declared after the server and so are
// destroyed before it, while connection threads may still use them.
MakerWebService::~MakerWebService() { Stop(); }

bool MakerWebService::Start() { return _server->Start(); }

void MakerWebService::Stop() { _server->Stop(); }

std::string MakerWebService::Root() const { return _server->BaseUrl() + "/"; }

Reply MakerWebService::SuccessReply(const Json::Value& data) {
  Json::Value body;
  body["code"] = 1;
  body["msg"] = "success";
  body["data"] = data;
  return JsonReply(body);
}

Reply MakerWebService::FailureReply(int code, const std::string& msg) {
  Json::Value body;
  body["code"] = code;
  body["msg"] = msg;
  return JsonReply(body);
}

void MakerWebService::Succeed(const std::string& path, Json::Value data) {
  Answer(path, SuccessReply(data));
}

void MakerWebService::Fail(const std::string& path, int code, const std::string& msg) {
  Answer(path, FailureReply(code, msg));
}

// The reply is captured by value and handed out again for each request, until another answer is
// set for the path.
void MakerWebService::Answer(const std::string& path, Reply reply) {
  Handle(path, [reply](const ServiceCall&) { return reply; });
}

// Turning this off keeps the calls already recorded, but later ones are missing from Calls and are
// not counted by WaitForCalls.
void MakerWebService::KeepCalls(bool keep) {
  std::lock_guard<std::mutex> lock(_mutex);
  _keepCalls = keep;
}

void MakerWebService::Handle(const std::string& path, Handler handler) {
  std::lock_guard<std::mutex> lock(_mutex);
  _handlers[path] = std::move(handler);
}

std::vector<ServiceCall> MakerWebService::Calls() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _calls;
}

std::vector<ServiceCall> MakerWebService::Calls(const std::string& path) const {
  std::vector<ServiceCall> calls;
  // Calls() takes the lock itself and returns a copy, so this function must not hold the mutex,
  // and moving out of the copy leaves the record intact.
  for (auto& call : Calls()) {
    if (call.path == path) calls.push_back(std::move(call));
  }
  return calls;
}

// Counts from the first recorded call, not from the start of the wait, and returns false on
// time-out. A call is recorded before it is answered, so success doesn't mean the client has its
// reply yet.
bool MakerWebService::WaitForCalls(const std::string& path, std::size_t count,
                                   std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(_mutex);
  return _called.wait_for(lock, bound, [&] {
    std::size_t seen = 0;
    for (const auto& call : _calls) seen += call.path == path ? 1 : 0;
    return seen >= count;
  });
}

ServiceCall MakerWebService::Decode(const RecordedRequest& request) const {
  ServiceCall call;
  call.request = request;
  // Drops the leading slash; an empty path is kept as it is, since substr(1) on it would throw.
  call.path = request.Path().substr(request.Path().empty() ? 0 : 1);
  // Compares only the start, because the boundary parameter follows the media type.
  const bool multipart = request.Header("Content-Type").find("multipart/form-data") == 0;
  if (multipart) {
    call.parts = SplitMultipart(request);
  } else {
    call.form = DecodeForm(request.body);
  }
  const std::string times = request.Header("TIMES");
  const std::string sign = request.Header("SIGN");
  if (!multipart || call.path == kCrashFilePath) {
    call.signatureValid = times.empty() && sign.empty() && request.Header("TOKEN").empty();
    return call;
  }
  std::string signText;
  std::string signstr;
  bool hasSignstr = false;
  // Builds the signed text from text parts only: a=1, b=2, a file and signstr give "&a=1&b=2".
  // Order counts, as it changes the MD5.
  for (const auto& part : call.parts) {
    if (part.name == "signstr") {
      signstr = part.data;
      hasSignstr = true;
    } else if (part.fileName.empty()) {
      signText += "&" + part.name + "=" + part.data;
    }
  }
  // Without text parts signstr must be absent altogether; an empty one fails too.
  const bool fieldsHold = signText.empty() ? !hasSignstr : signstr == Md5Hex(signText);
  call.signatureValid = !times.empty() && sign == Md5Hex(_salt + times) && fieldsHold;
  return call;
}

Reply MakerWebService::Route(const RecordedRequest& request) {
  ServiceCall call = Decode(request);
  // The handler is copied out and run without the lock, so it may itself call Handle or Calls, and
  // a slow one doesn't hold up other requests. Handlers can therefore run at the same time.
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    auto found = _handlers.find(call.path);
    if (found != _handlers.end()) handler = found->second;
    if (_keepCalls) _calls.push_back(call);
  }
  _called.notify_all();
  // Checked only after recording, so a wrongly signed call still shows up in Calls, though its
  // handler never runs.
  if (!call.signatureValid) return FailureReply(-1, "sign error");
  if (handler) return handler(call);
  return SuccessReply(Json::Value(Json::objectValue));
}

}  // namespace standin
