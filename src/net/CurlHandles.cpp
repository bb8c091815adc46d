/*
 * Helpers that prepare a libcurl transfer, guard it while it runs and turn its end into the
 * program's own result and failure cause. A request first gets its target and limits, the latter
 * bringing in the safety options, and may attach a ResendGuard. After the transfer, the guard's
 * judged code is what the result mapping should see, since a refused resend otherwise looks like a
 * cancelled request. Apart from the guard, the functions keep no state and work on the handle or
 * strings passed in.
 */
#include "net/CurlHandles.h"

#include "base/FormatUtil.h"
#include "net/HttpGlobal.h"
#include "net/TlsTrust.h"

#include <algorithm>
#include <limits>

namespace curl_support {

// libcurl 7.88 follows redirects without a limit; a loop would run until the time-out, or for
// ever when there is none. Later libcurl versions stop at 30 by default.
constexpr long kMaxRedirects = 30;

void AppendHeader(CurlSlistPtr& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  // Appending to a non-empty list returns the same head pointer, so ownership is released before
  // the reset; otherwise reset would free the list it has just stored.
  if (grown) {
    (void)list.release();
    list.reset(grown);
  }
}

std::string HeaderLine(const std::string& name, const std::string& value) {
  return value.empty() ? name + ";" : name + ":" + value;
}

void ApplyKeepAlive(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPIDLE, 120L);
  curl_easy_setopt(handle, CURLOPT_TCP_KEEPINTVL, 60L);
}

// The speed stays 0 when libcurl cannot supply it. A reading of 3,000,000,000 is returned as
// 2,147,483,647 instead of wrapping to a negative number.
int32_t UploadSpeed(CURL* handle) {
  curl_off_t speed = 0;
  curl_easy_getinfo(handle, CURLINFO_SPEED_UPLOAD_T, &speed);
  return static_cast<int32_t>(std::min<curl_off_t>(speed, std::numeric_limits<int32_t>::max()));
}

FailureCause TransferFailureCause(CURLcode code, long httpStatus) {
  switch (code) {
    case CURLE_OK:
      return httpStatus >= 400 ? FailureCause::kServiceError : FailureCause::kNone;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return FailureCause::kServiceUnreachable;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureCause::kNoAnswer;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return FailureCause::kConnectionLost;
    default:
      return FailureCause::kNone;
  }
}

// The status is read only after CURLE_OK, so a 503 returns 503 with cause kServiceError, while a
// time-out returns kHttpTimedOut with kNoAnswer.
int TransferResult(CURL* handle, CURLcode code, bool reportConnectFailure, FailureCause& cause) {
  long status = 0;
  if (code == CURLE_OK) curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  cause = TransferFailureCause(code, status);
  switch (code) {
    case CURLE_OK: {
      return static_cast<int>(status);
    }
    case CURLE_COULDNT_CONNECT:
      return reportConnectFailure ? kHttpConnectFailed : kHttpOtherError;
    case CURLE_READ_ERROR:
      return kHttpReadError;
    case CURLE_OPERATION_TIMEDOUT:
      return kHttpTimedOut;
    case CURLE_ABORTED_BY_CALLBACK:
      return kHttpAborted;
    default:
      return kHttpOtherError;
  }
}

// libcurl copies the URL but keeps bare pointers to the header list and both strings, so these
// must outlive the transfer. The strings are appended to, so text from an earlier attempt or
// redirect stays in them.
void ApplyRequestTarget(CURL* handle, const std::string& url, curl_slist* headers,
                        std::string* responseBody, std::string* responseHeaders) {
  curl_easy_setopt(handle, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToString);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, responseBody);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, AppendToString);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, responseHeaders);
}

void ApplyRequestLimits(CURL* handle, int timeoutSeconds, int connectTimeoutSeconds) {
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeoutSeconds));
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  ApplySafetyOptions(handle, timeoutSeconds, 60);
}

// The block is not null-terminated, hence the explicit length. Returning any other count would
// make libcurl end the transfer with a write error.
size_t AppendToString(char* data, size_t size, size_t count, void* userdata) {
  static_cast<std::string*>(userdata)->append(data, size * count);
  return size * count;
}

void AppendUrlQuery(std::string& url,
                    const std::vector<std::pair<std::string, std::string>>& params) {
  // "/a" with x=1 and y=2 becomes "/a?x=1&y=2"; "/a?k=0" with x=1 becomes "/a?k=0&x=1".
  bool first = url.find('?') == std::string::npos;
  for (const auto& [name, value] : params) {
    url += first ? '?' : '&';
    first = false;
    url += name + "=" + UrlEncode(value);
  }
}

// "a\r\n\r\nb" gives "a", "" and "b"; "a\r\n" gives only "a", and empty text gives no lines. A
// lone "\n" does not split.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      if (pos < text.size()) lines.push_back(text.substr(pos));
      return lines;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
}

void ApplySafetyOptions(CURL* handle, long timeoutSeconds, long stallSeconds) {
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  ApplyExtraTrust(handle);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Less than one byte per second for the whole stall period ends the transfer as
  // CURLE_OPERATION_TIMEDOUT, the same code as an overall time-out.
  if (timeoutSeconds <= 0 && stallSeconds > 0) {
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds);
  }
}

// libcurl keeps the address of this guard, so it must neither move nor be destroyed before the
// transfer ends.
void ResendGuard::Attach(CURL* handle, const std::string* responseHeaders, bool refuseResend) {
  _headers = responseHeaders;
  _refuseResend = refuseResend;
  curl_easy_setopt(handle, CURLOPT_PREREQFUNCTION, &ResendGuard::OnBeforeSend);
  curl_easy_setopt(handle, CURLOPT_PREREQDATA, this);
  Begin();
}

void ResendGuard::Begin() {
  _sends = 0;
  _refused = false;
  // The header string may already hold an earlier attempt's lines, so growth is measured from its
  // present size, not from zero.
  _headersAtLastSend = _headers ? _headers->size() : 0;
}

// Only an abort this guard caused is rewritten; one from another callback keeps its code and is
// reported as kHttpAborted.
CURLcode ResendGuard::Judge(CURLcode code) const {
  return _refused && code == CURLE_ABORTED_BY_CALLBACK ? CURLE_GOT_NOTHING : code;
}

// libcurl calls this once a connection is ready, just before the request goes out. With headers at
// 0 bytes, the first send passes; a second send still at 0 is refused, but after a 200-byte
// redirect answer it passes and 200 becomes the new mark. Without a header string no answer can be
// noticed, so a guard that refuses resends stops every second send.
int ResendGuard::OnBeforeSend(void* self, char*, char*, int, int) {
  auto* guard = static_cast<ResendGuard*>(self);
  const std::size_t received = guard->_headers ? guard->_headers->size() : 0;
  const bool answered = received != guard->_headersAtLastSend;
  if (guard->_sends++ > 0 && !answered && guard->_refuseResend) {
    guard->_refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  guard->_headersAtLastSend = received;
  return CURL_PREREQFUNC_OK;
}

}  // namespace curl_support
