#pragma once

#include <json/value.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/FormParsers.h"
#include "service/LoopbackServer.h"
#include "service/ServiceSupport.h"

namespace standin {

// The crash reporter's upload: unsigned, the query "version" and the archive as the file part
// "file".
inline constexpr char kCrashFilePath[] = "client/CrashFile";

// One request the maker's web service received, taken apart.
struct ServiceCall {
  RecordedRequest request;
  std::string path;                  // below the root, "home/sendcode"
  std::vector<MultipartPart> parts;  // signed requests: every part in the order sent
  std::vector<std::pair<std::string, std::string>> form;  // "action/collect": fields, decoded
  // SIGN is the MD5 of the salt and TIMES, and "signstr" (present exactly when there are text
  // parts) is the MD5 of "&name=value" over the other text parts in the order sent. Statistics
  // posts and crash uploads carry no signature and count as valid when they carry none of its
  // headers.
  bool signatureValid = false;

  std::string Header(const std::string& name) const { return request.Header(name); }
  // Names of the parts (or form fields) in the order sent.
  std::vector<std::string> FieldNames() const;
  // Value of the text part or form field; empty when there is none.
  std::string Field(const std::string& name) const;
  bool HasField(const std::string& name) const;
  // The first part of that name, null when there is none.
  const MultipartPart* Part(const std::string& name) const;
};

// The maker's web service on a loopback port: every path of the service client, signed
// multipart requests checked, replies in the service's shape {"code", "msg", "data"}. A path
// without an answer of its own succeeds with an empty "data" object; a request whose signature
// does not hold is answered with "code" -1.
class MakerWebService {
 public:
  using Handler = std::function<Reply(const ServiceCall&)>;

  explicit MakerWebService(std::string salt = kTestSignSalt);
  ~MakerWebService();
  MakerWebService(const MakerWebService&) = delete;
  MakerWebService& operator=(const MakerWebService&) = delete;

  bool Start();
  void Stop();
  // "http://127.0.0.1:<port>/", the value for "api_domain".
  std::string Root() const;

  // {"code":1,"msg":"success","data":data} for the path.
  void Succeed(const std::string& path, Json::Value data);
  // {"code":code,"msg":msg} for the path.
  void Fail(const std::string& path, int code, const std::string& msg);
  // Any answer: a bad JSON body, a status of 500, Reply::Silent() for a time-out.
  void Answer(const std::string& path, Reply reply);
  void Handle(const std::string& path, Handler handler);

  std::vector<ServiceCall> Calls() const;
  std::vector<ServiceCall> Calls(const std::string& path) const;
  // Waits (bounded) until the path has been called count times.
  bool WaitForCalls(const std::string& path, std::size_t count, std::chrono::milliseconds bound);

  static Reply SuccessReply(const Json::Value& data);
  static Reply FailureReply(int code, const std::string& msg);

  // The answer to one request, for a server that hosts this service beside others (Start is
  // then never called).
  Reply Route(const RecordedRequest& request);
  // A long-running host keeps no record of the calls (Calls() stays empty).
  void KeepCalls(bool keep);

 private:
  ServiceCall Decode(const RecordedRequest& request) const;

  std::string _salt;
  std::unique_ptr<LoopbackServer> _server;
  mutable std::mutex _mutex;
  std::condition_variable _called;
  std::map<std::string, Handler> _handlers;
  std::vector<ServiceCall> _calls;
  bool _keepCalls = true;
};

}  // namespace standin
