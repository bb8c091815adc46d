/*
 * Builds one HTTP request, sends it through a libcurl easy handle and keeps the reply in strings.
 * Init must succeed first, because it acquires the handle that the later steps use unchecked.
 * SetRequestOptions then passes the collected URL, headers and body to the handle, and DoRequest
 * performs the transfer and turns its outcome into a result code. Post and Get run these steps in
 * order; for other methods the caller sets `url` and `method` and runs them itself.
 */
#include "net/HttpRequest.h"

#include "base/FormatUtil.h"
#include "base/Logger.h"
#include "net/HttpGlobal.h"
#include "net/TlsTrust.h"

#include <limits>

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

bool HttpRequest::Init() {
  _handle = AcquireCurlHandle();
  if (!_handle) return false;
  AddHeader("User-Agent", kDefaultUserAgent);
  return true;
}

void HttpRequest::AddHeader(const std::string& name, const std::string& value) {
  curl_support::AppendHeader(_headers, curl_support::HeaderLine(name, value));
}

void HttpRequest::AddUrlParam(const std::string& name, const std::string& value) {
  _urlParams.emplace_back(name, value);
}

void HttpRequest::AddPostField(const std::string& name, const std::string& value) {
  // Fields a=1 and b=2 give "a=1&b=2". Only the value is encoded, so the name must already be fit
  // for a form body.
  if (!body.empty()) body += '&';
  body += name + "=" + UrlEncode(value);
}

void HttpRequest::MakeUrlQuery() { curl_support::AppendUrlQuery(url, _urlParams); }

void HttpRequest::SetRequestOptions() {
  CURL* h = _handle.get();
  curl_support::ApplyRequestTarget(h, url, _headers.get(), &responseBody, &responseHeaders);

  bool sendsBody = false;
  if (method == "post") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    sendsBody = true;
  } else if (method == "get") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (method == "option") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "OPTIONS");
  } else if (method == "head") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "HEAD");
    // Without this libcurl would wait for the body that a HEAD reply announces but never carries.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method == "delete") {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, "DELETE");
    sendsBody = true;
  }
  if (sendsBody && !body.empty()) {
    // libcurl keeps this pointer and does not copy the bytes, so `body` must stay unchanged until
    // DoRequest returns. For "delete" the option implies a POST, but the custom verb set above is
    // what goes out.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  } else if (method == "post") {
    // Without fields libcurl would read the POST body from stdin.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
  }

  curl_support::ApplyRequestLimits(h, timeout, connectTimeout);
  if (progressCallback) {
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpRequest::OnTransferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  }
  if (keepAlive) curl_support::ApplyKeepAlive(h);
  _resendGuard.Attach(h, &responseHeaders, method == "post");
}

int HttpRequest::OnTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t ultotal,
                                curl_off_t ulnow) {
  auto* request = static_cast<HttpRequest*>(self);
  // libcurl gets the callback's own return value: zero lets the transfer go on.
  return request->progressCallback(
      ulnow, ultotal, curl_support::UploadSpeed(request->_handle.get()), request->progressUser);
}

bool HttpRequest::MayRetry(CURLcode code) const {
  // Nothing was sent yet, so even a POST can be repeated.
  if (code == CURLE_COULDNT_CONNECT) return true;
  // A POST that timed out may already have been acted on (a sent code, a paid job): sending
  // it again could do it twice.
  return code == CURLE_OPERATION_TIMEDOUT && method != "post";
}

int HttpRequest::DoRequest() {
  responseBody.clear();
  const CURLcode code = curl_support::PerformWithRetries(
      _handle.get(), retryCount, [this](CURLcode failure) { return MayRetry(failure); },
      _resendGuard);
  if (code != CURLE_OK) {
    LogFormat(g_pLogger, __LINE__, 2, L"HttpRequest", L"HttpRequest DoRequest Fail:%d",
              static_cast<int>(code));
    LogTlsVerificationFailure(_handle.get(), code, L"HttpRequest");
  }
  return curl_support::TransferResult(_handle.get(), code, true, _failureCause);
}

int HttpRequest::Post(const std::string& requestUrl, std::string& response) {
  url = requestUrl;
  // `url` was just replaced, so a repeated call does not append the parameters twice.
  MakeUrlQuery();
  method = "post";
  SetRequestOptions();
  int result = DoRequest();
  // Copied on failure too, so check the result before using it.
  response = responseBody;
  return result;
}

int HttpRequest::Get(const std::string& requestUrl, std::string& response) {
  url = requestUrl;
  MakeUrlQuery();
  method = "get";
  SetRequestOptions();
  int result = DoRequest();
  response = responseBody;
  return result;
}

void HttpRequest::GetResponseHeaders(std::vector<std::string>& lines) const {
  lines = curl_support::SplitLines(responseHeaders);
}
