#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "net/CurlHandleCache.h"
#include "net/CurlHandles.h"

// Upload progress: bytes sent, bytes to send, current upload speed in bytes per second, the
// user pointer. A non-zero return aborts the transfer (kHttpAborted).
typedef int (*HttpProgressCallback)(int64_t uploaded, int64_t totalUpload, int32_t uploadSpeed,
                                    void* user);

// One plain HTTP(S) exchange: created on the caller's stack, Init, filled, performed once.
// Objects are not shared between threads; HttpGlobalInit must have run.
class HttpRequest {
 public:
  HttpRequest();
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Must precede every other use; false leaves the object unusable.
  bool Init();
  // Sends "name:value", no blank after the colon.
  void AddHeader(const std::string& name, const std::string& value);
  void AddUrlParam(const std::string& name, const std::string& value);
  // Appends name=value to the body; the value is URL-encoded so "&", "=" and "+" in it cannot
  // split or add fields.
  void AddPostField(const std::string& name, const std::string& value);
  void MakeUrlQuery();
  void SetRequestOptions();
  // Performs the transfer (with retries) and returns the shared result code.
  int DoRequest();
  int Post(const std::string& url, std::string& response);
  int Get(const std::string& url, std::string& response);
  void GetResponseHeaders(std::vector<std::string>& lines) const;

  int retryCount = 3;
  std::string body;
  std::string method;  // "post", "get", "option", "head" or "delete"
  std::string url;
  int timeout = 30;
  int connectTimeout = 5;
  bool keepAlive = false;
  std::string responseBody;
  std::string responseHeaders;  // every header line of every response, as received
  HttpProgressCallback progressCallback = nullptr;
  void* progressUser = nullptr;

  // Why the last DoRequest failed, as the user should read it; kNone after an answer below
  // 400.
  FailureCause LastFailureCause() const { return _failureCause; }

 private:
  static int OnTransferInfo(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                            curl_off_t ulnow);
  bool MayRetry(CURLcode code) const;

  CurlHandlePtr _handle;
  curl_support::ResendGuard _resendGuard;
  CurlSlistPtr _headers;
  std::vector<std::pair<std::string, std::string>> _urlParams;
  FailureCause _failureCause = FailureCause::kNone;
};
