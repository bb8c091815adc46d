#include "net/HttpMutilPartRequest.h"

#include "base/Logger.h"
#include "net/HttpGlobal.h"
#include "net/TlsTrust.h"

#include <limits>

HttpMutilPartRequest::HttpMutilPartRequest() = default;

HttpMutilPartRequest::~HttpMutilPartRequest() {
  // The form may still be attached to the handle: release the handle first.
  _handle.reset();
  _form.reset();
}

bool HttpMutilPartRequest::Init() {
  _handle = AcquireCurlHandle();
  if (!_handle) return false;
  _form.reset(curl_mime_init(_handle.get()));
  AddHeader("User-Agent", kDefaultUserAgent);
  return _form != nullptr;
}

void HttpMutilPartRequest::AddHeader(const std::string& name, const std::string& value) {
  curl_support::AppendHeader(_headers, curl_support::HeaderLine(name, value));
}

void HttpMutilPartRequest::AddUrlParam(const std::string& name, const std::string& value) {
  _urlParams.emplace_back(name, value);
}

void HttpMutilPartRequest::MakeUrlQuery() { curl_support::AppendUrlQuery(url, _urlParams); }

curl_mimepart* HttpMutilPartRequest::AddPart() {
  return _form ? curl_mime_addpart(_form.get()) : nullptr;
}

void HttpMutilPartRequest::AddFormField(const std::string& name, const std::string& value) {
  curl_mimepart* part = AddPart();
  if (!part) return;
  curl_mime_name(part, name.c_str());
  curl_mime_data(part, value.data(), value.size());
}

void HttpMutilPartRequest::AddFormFields(const std::map<std::string, std::string>& fields) {
  for (const auto& [name, value] : fields) AddFormField(name, value);
}

void HttpMutilPartRequest::AddFormFile(const std::string& name, const std::string& localPath,
                                       const std::string& contentType,
                                       const std::string& fileName) {
  curl_mimepart* part = AddPart();
  if (!part) return;
  curl_mime_name(part, name.c_str());
  // An unreadable file is reported by the transfer itself (a read error), not here.
  curl_mime_filedata(part, localPath.c_str());
  curl_mime_filename(part, fileName.c_str());
  curl_mime_type(part, contentType.c_str());
}

void HttpMutilPartRequest::SetRequestOptions() {
  CURL* h = _handle.get();
  curl_support::ApplyRequestTarget(h, url, _headers.get(), &responseBody, &responseHeaders);
  if (method == "post") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
  } else if (method == "put") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PUT");
  } else if (method == "get") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  // Every service request carries the login token: https is verified like everything else.
  curl_support::ApplyRequestLimits(h, timeout, connectTimeout);
  // Attached even when empty: a POST without a body source would read stdin.
  curl_easy_setopt(h, CURLOPT_MIMEPOST, _form.get());
  if (progressCallback) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpMutilPartRequest::OnTransferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  }
  if (keepAlive) curl_support::ApplyKeepAlive(h);
  _resendGuard.Attach(h, &responseHeaders, method == "post");
}

int HttpMutilPartRequest::OnTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t ultotal,
                                         curl_off_t ulnow) {
  auto* request = static_cast<HttpMutilPartRequest*>(self);
  return request->progressCallback(
      ulnow, ultotal, curl_support::UploadSpeed(request->_handle.get()), request->progressUser);
}

bool HttpMutilPartRequest::MayRetry(CURLcode code) const {
  if (code == CURLE_COULDNT_CONNECT) return true;
  // After a time-out or an empty reply the service may have acted on the POST already (an SMS
  // code sent, a synthesis job started); only a request that never got out is sent again.
  if (method == "post") return false;
  return code == CURLE_OPERATION_TIMEDOUT || code == CURLE_GOT_NOTHING;
}

int HttpMutilPartRequest::DoRequest() {
  responseBody.clear();
  const CURLcode code = curl_support::PerformWithRetries(
      _handle.get(), retryCount, [this](CURLcode failure) { return MayRetry(failure); },
      _resendGuard);
  if (code != CURLE_OK) {
    LogFormat(g_pLogger, __LINE__, 2, L"HttpMutilPartRequest",
              L"HttpMutilPartRequest DoRequest Fail:%d", static_cast<int>(code));
    LogTlsVerificationFailure(_handle.get(), code, L"HttpMutilPartRequest");
  }
  return curl_support::TransferResult(_handle.get(), code, false, _failureCause);
}

int HttpMutilPartRequest::Post(const std::string& requestUrl, std::string& response) {
  url = requestUrl;
  method = "post";
  SetRequestOptions();
  int result = DoRequest();
  response = responseBody;
  return result;
}
