#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "net/CurlHandleCache.h"
#include "net/CurlHandles.h"
#include "net/HttpRequest.h"

// One request with a multipart/form-data body built by libcurl from text and file parts, sent
// in the order added. Same life and rules as HttpRequest: one object per request and thread.
class HttpMutilPartRequest {
 public:
  HttpMutilPartRequest();
  ~HttpMutilPartRequest();
  HttpMutilPartRequest(const HttpMutilPartRequest&) = delete;
  HttpMutilPartRequest& operator=(const HttpMutilPartRequest&) = delete;

  bool Init();
  void AddHeader(const std::string& name, const std::string& value);
  // Query parameters, appended to the URL by MakeUrlQuery exactly as HttpRequest does.
  void AddUrlParam(const std::string& name, const std::string& value);
  void MakeUrlQuery();
  void AddFormField(const std::string& name, const std::string& value);
  // One text part per entry, in the map's (byte-wise) key order.
  void AddFormFields(const std::map<std::string, std::string>& fields);
  // libcurl reads the file when the request is sent; the part is named `fileName`, never the
  // local name. `localPath` is a native (UTF-8) path.
  void AddFormFile(const std::string& name, const std::string& localPath,
                   const std::string& contentType, const std::string& fileName);
  int Post(const std::string& url, std::string& response);
  void SetRequestOptions();
  int DoRequest();

  int retryCount = 3;
  std::string method;  // "post", "put" or "get"
  std::string url;
  int timeout = 30;
  int connectTimeout = 5;
  bool keepAlive = false;
  std::string responseBody;
  std::string responseHeaders;
  HttpProgressCallback progressCallback = nullptr;
  void* progressUser = nullptr;

  // Why the last DoRequest failed, as the user should read it; kNone after an answer below
  // 400.
  FailureCause LastFailureCause() const { return _failureCause; }

 private:
  static int OnTransferInfo(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                            curl_off_t ulnow);
  bool MayRetry(CURLcode code) const;
  curl_mimepart* AddPart();

  CurlHandlePtr _handle;
  curl_support::ResendGuard _resendGuard;
  CurlMimePtr _form;
  CurlSlistPtr _headers;
  std::vector<std::pair<std::string, std::string>> _urlParams;
  FailureCause _failureCause = FailureCause::kNone;
};
