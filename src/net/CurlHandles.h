#pragma once

#include "base/FailureReason.h"

#include <curl/curl.h>

#include <cstdint>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Owners of libcurl objects, and what the three request classes share.
struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using CurlEasyPtr = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlistPtr = std::unique_ptr<curl_slist, CurlSlistDeleter>;
using CurlMimePtr = std::unique_ptr<curl_mime, CurlMimeDeleter>;

namespace curl_support {

// Appends a line to an owned header list; the list stays intact when libcurl is out of memory.
void AppendHeader(CurlSlistPtr& list, const std::string& line);

// The header list line for name and value. An empty value is written "name;", libcurl's form
// for a header sent empty: "name:" would remove the header from the request instead.
std::string HeaderLine(const std::string& name, const std::string& value);

// TCP keep-alive probes after 120 s idle, every 60 s.
void ApplyKeepAlive(CURL* handle);
// The upload speed in bytes per second, capped to what a 32-bit progress receiver can hold.
int32_t UploadSpeed(CURL* handle);

// Stops libcurl from sending a POST a second time. When a kept-alive connection dies without any
// answer, libcurl sends the request again on a fresh connection; the server may already have
// acted on it (a sent code, a paid job). A connection found dead before sending is still
// replaced, and a redirect or an authentication round, which follow an answer, go ahead.
class ResendGuard {
 public:
  // `responseHeaders` collects every header line the transfer receives.
  void Attach(CURL* handle, const std::string* responseHeaders, bool refuseResend);
  // Before each perform.
  void Begin();
  // The transfer's code as if the refused second sending had been an empty reply.
  CURLcode Judge(CURLcode code) const;

 private:
  static int OnBeforeSend(void* self, char*, char*, int, int);

  const std::string* _headers = nullptr;
  std::size_t _headersAtLastSend = 0;
  int _sends = 0;
  bool _refuseResend = false;
  bool _refused = false;
};

// Performs the prepared transfer, again while mayRetry allows it and attempts remain.
template <typename MayRetry>
CURLcode PerformWithRetries(CURL* handle, int attempts, MayRetry mayRetry, ResendGuard& guard) {
  CURLcode code = CURLE_OK;
  for (int attempt = 1;; ++attempt) {
    guard.Begin();
    code = guard.Judge(curl_easy_perform(handle));
    if (attempt >= attempts || !mayRetry(code)) return code;
  }
}

// The result of a finished transfer as the request classes report it: the HTTP status on
// success, else one of the shared codes. Only the plain request tells a refused connection
// apart (kHttpConnectFailed); for the others it is a general failure. cause receives
// TransferFailureCause.
int TransferResult(CURL* handle, CURLcode code, bool reportConnectFailure, FailureCause& cause);

// What a finished transfer tells the user: a refused or unresolved connection, a time-out, a
// connection cut off; an answer with an HTTP error status is the service's failure. kNone for
// an answer below 400 and for failures of the transfer's own writing, whose writer knows the
// cause.
FailureCause TransferFailureCause(CURLcode code, long httpStatus);

// libcurl write and header callback that appends each block to the std::string in userdata.
size_t AppendToString(char* data, size_t size, size_t count, void* userdata);

// Appends the parameters to the URL in order: "?" before the first unless the URL already
// holds one, "&" between; values URL-encoded, names as they are.
void AppendUrlQuery(std::string& url,
                    const std::vector<std::pair<std::string, std::string>>& params);

// Splits at every "\r\n"; text after the last one is kept too.
std::vector<std::string> SplitLines(const std::string& text);

// Settings every transfer of the program gets: peer and host name verification on (the
// default, set anyway so no earlier option can have turned it off), the extra certificate
// authorities of the settings and the environment, a bound on redirects, and
// when no whole-transfer time-out is set, an end to a transfer that stalls for `stallSeconds`.
void ApplySafetyOptions(CURL* handle, long timeoutSeconds, long stallSeconds);

// What the two request classes set up alike before their method and body: the address, the
// header list, the reply body and header collection, then (ApplyRequestLimits) redirects,
// time-outs, compressed replies and the safety options.
void ApplyRequestTarget(CURL* handle, const std::string& url, curl_slist* headers,
                        std::string* responseBody, std::string* responseHeaders);
void ApplyRequestLimits(CURL* handle, int timeoutSeconds, int connectTimeoutSeconds);

}  // namespace curl_support
