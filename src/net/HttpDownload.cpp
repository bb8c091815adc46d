#include "net/HttpDownload.h"

#include "base/DownloadPartNames.h"
#include "base/Logger.h"
#include "net/DownloadResumeRecord.h"
#include "net/HttpGlobal.h"
#include "net/TlsTrust.h"
#include "platform/AtomicFile.h"
#include "platform/Fd.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Temporary names tried after the first one while other downloads of the same target hold them.
constexpr int kMaxTempNames = 16;

bool HeaderIs(const char* data, size_t size, const char* name, std::string& value) {
  const size_t length = strlen(name);
  if (size <= length || strncasecmp(data, name, length) != 0 || data[length] != ':') return false;
  size_t start = length + 1;
  size_t end = size;
  while (start < end && (data[start] == ' ' || data[start] == '\t')) ++start;
  while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n' || data[end - 1] == ' ')) {
    --end;
  }
  value.assign(data + start, end - start);
  return true;
}

bool IsStatusLine(const char* data, size_t size) {
  return size >= 5 && strncmp(data, "HTTP/", 5) == 0;
}

}  // namespace

HttpDownload::HttpDownload() = default;

HttpDownload::~HttpDownload() {
  if (_tempFd >= 0) close(_tempFd);
}

bool HttpDownload::DownloadFile(HttpDownloadCallback callback, const std::string& url,
                                const std::string& targetPath, void* user) {
  _lastReported = -1;
  _tooLarge = false;
  _failureCause = FailureCause::kNone;
  _url = url;
  _targetPath = targetPath;
  _callback = callback;
  _user = user;
  Report(kDownloadStart, 0, 0);

  QueryContentLength();
  // Taken after the probe gave its handle back, so the transfer goes over the probe's
  // connection.
  _handle = AcquireCurlHandle();
  if (!_handle || !OpenTempFile()) {
    _handle.reset();
    Report(kDownloadFailed, 0, 0);
    return false;
  }
  SetOptions();
  int result = DoRequest();
  _handle.reset();
  if (result == 200 && _resumeOffset > 0) {
    // A 200 without any body bytes: the file is empty, whatever the leftover held.
    if (ftruncate(_tempFd, 0) != 0) result = kHttpOtherError;
    _resumeOffset = _written = 0;
  }
  const bool complete = IsComplete(result);
  if (complete && _bodyIsFile && _written != _lastReported && ProgressTotal() > 0) {
    // The last block may have arrived after libcurl's last progress call.
    Report(kDownloadProgress, static_cast<double>(ProgressTotal()), static_cast<double>(_written));
  }
  if (!CloseTempFile(complete)) {
    Report(kDownloadFailed, 0, 0);
    return false;
  }
  Report(kDownloadComplete, 0, 0);
  return true;
}

bool HttpDownload::IsComplete(int result) const {
  // A ranged request is complete with 206 from the offset asked for; OnWriteData has already
  // started again from byte 0 when the server sent the whole file instead.
  if (result == 206) return _resumeOffset > 0 && RangeReachesEnd();
  if (result != 200) return false;
  // A connection that closes early ends a close-delimited body without any error, and a GET
  // may send less than the file the probe measured: only the count tells.
  const int64_t announced = AnnouncedFileSize();
  if (announced >= 0) return _written == announced;
  if (_expectedLength > 0) return _written == _expectedLength;
  return true;  // neither the reply nor the probe told a size: a chunked body ends by itself
}

int64_t HttpDownload::AnnouncedFileSize() const {
  if (_contentRangeStart >= 0) return _contentRangeTotal;
  // The length of a compressed body is that of its encoded bytes, not of the file.
  if (_encodedOrChunked) return -1;
  return _contentLength;
}

int64_t HttpDownload::ProgressTotal() const {
  const int64_t announced = AnnouncedFileSize();
  if (announced > 0) return announced;
  return _expectedLength > 0 ? _expectedLength : 0;
}

bool HttpDownload::RangeReachesEnd() const {
  // A slice that stops before the end would pass a partial file off as the whole one.
  return _contentRangeEnd >= 0 && _contentRangeTotal > 0 &&
         _contentRangeEnd + 1 == _contentRangeTotal && _written == _contentRangeTotal;
}

void HttpDownload::GetResponseHeaders(std::vector<std::string>& lines) const {
  lines = curl_support::SplitLines(_responseHeaders);
}

void HttpDownload::Report(int state, double total, double now) {
  if (_callback) _callback(state, total, now, _user);
}

void HttpDownload::QueryContentLength() {
  _expectedLength = 0;
  _probeEtag.clear();
  _probeLastModified.clear();
  CurlHandlePtr probe = AcquireCurlHandle();
  if (!probe) return;
  CURL* h = probe.get();
  _headers.reset();
  curl_support::AppendHeader(_headers, std::string("User-Agent:") + kDefaultUserAgent);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, _headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpDownload::ProbeHeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, _url.c_str());
  curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(
      h, CURLOPT_WRITEFUNCTION,
      +[](char*, size_t size, size_t count, void*) { return size * count; });
  if (timeout > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout));
  if (connectTimeout > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
  }
  curl_support::ApplySafetyOptions(h, timeout, stallTimeout);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpDownload::ProbeProgressCallback);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  if (curl_easy_perform(h) != CURLE_OK) return;
  curl_off_t length = -1;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  _expectedLength = status == 200 ? length : 0;
  if (status != 200) {
    _probeEtag.clear();
    _probeLastModified.clear();
  }
}

size_t HttpDownload::ProbeHeaderCallback(char* data, size_t size, size_t count, void* self) {
  static_cast<HttpDownload*>(self)->OnProbeHeaderLine(data, size * count);
  return size * count;
}

void HttpDownload::OnProbeHeaderLine(const char* data, size_t size) {
  std::string value;
  if (IsStatusLine(data, size)) {
    _probeEtag.clear();  // of a redirect, not of the file
    _probeLastModified.clear();
  } else if (HeaderIs(data, size, "ETag", value)) {
    _probeEtag = value;
  } else if (HeaderIs(data, size, "Last-Modified", value)) {
    _probeLastModified = value;
  }
}

bool HttpDownload::OpenTempFile() {
  // Each download holds an exclusive lock on its temporary file until it is renamed or deleted.
  // A second download of the same target finds the first name locked and takes the next one,
  // so two transfers never write into one file. A file found unlocked is a leftover of an
  // interrupted run and is continued.
  int reopenBudget = kMaxTempNames;
  for (int i = 0; i < kMaxTempNames;) {
    _tempPath = DownloadPartPath(_targetPath, i);
    bool made = false;
    int fd = platform::OpenMaking(_tempPath, O_RDWR | O_APPEND, made);
    if (fd < 0) {
      _failureCause = FailureCauseOfErrno(errno);
      return false;
    }
    if (made && onFileMade) onFileMade(_tempPath);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      close(fd);
      ++i;
      continue;
    }
    // The owner before us may have renamed or deleted the name between our open and our lock.
    struct stat opened, named;
    if (fstat(fd, &opened) != 0 || stat(_tempPath.c_str(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      close(fd);
      if (--reopenBudget == 0) return false;
      continue;
    }
    _tempFd = fd;
    _resumeOffset = opened.st_size;
    _validator = PickResumeValidator(_probeEtag, _probeLastModified);
    // A leftover continues only a file the server still gives the same validator; one as
    // large as the remote file (or larger) cannot be continued either: start again.
    const bool sameFile = !_validator.empty() && ReadResumeRecord(_tempPath) == _validator;
    if (_resumeOffset > 0 &&
        (!sameFile || (_expectedLength > 0 && _resumeOffset >= _expectedLength))) {
      if (ftruncate(fd, 0) != 0) return false;
      _resumeOffset = 0;
    }
    // Written before any byte, so a run killed mid-transfer leaves a leftover with its record.
    bool recordMade = false;
    WriteResumeRecord(_tempPath, _validator, &recordMade);
    if (recordMade && onFileMade) onFileMade(ResumeRecordPath(_tempPath));
    _written = _resumeOffset;
    return true;
  }
  return false;
}

bool HttpDownload::CloseTempFile(bool complete) {
  // Renamed or deleted while still locked, so no other download can adopt the file meanwhile.
  bool moved = complete && rename(_tempPath.c_str(), _targetPath.c_str()) == 0;
  if (complete && !moved) _failureCause = FailureCauseOfErrno(errno);
  if (moved) platform::TellFileReplaced(_targetPath);
  if (!moved) unlink(_tempPath.c_str());
  RemoveResumeRecord(_tempPath);
  close(_tempFd);
  _tempFd = -1;
  return moved;
}

void HttpDownload::SetOptions() {
  CURL* h = _handle.get();
  // An empty "Expect" stops libcurl from sending the header at all.
  _headers.reset();
  curl_support::AppendHeader(_headers, "Expect:");
  curl_support::AppendHeader(_headers, std::string("User-Agent:") + kDefaultUserAgent);
  // The server sends the whole file instead of the range when its validator changed.
  if (_resumeOffset > 0) curl_support::AppendHeader(_headers, "If-Range: " + _validator);
  curl_easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, _url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, _headers.get());
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpDownload::HeaderCallback);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  if (timeout > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(timeout));
  if (connectTimeout > 0) {
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
  }
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpDownload::WriteCallback);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &HttpDownload::ProgressCallback);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
  // libcurl's own resume would fail a 200 answer (a server that ignores ranges) outright; with
  // a plain Range header OnWriteData judges the answer and can start again from byte 0.
  std::string range = std::to_string(_resumeOffset) + "-";
  curl_easy_setopt(h, CURLOPT_RANGE, _resumeOffset > 0 ? range.c_str() : nullptr);
  curl_support::ApplySafetyOptions(h, timeout, stallTimeout);
}

int HttpDownload::DoRequest() {
  _bodyStarted = _bodyIsFile = false;
  _contentRangeStart = _contentRangeEnd = _contentRangeTotal = _contentLength = -1;
  _encodedOrChunked = false;
  CURLcode code = _cancel ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(_handle.get());
  _lastCurlCode = code;
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(_handle.get(), CURLINFO_RESPONSE_CODE, &status);
    _lastResult = static_cast<int>(status);
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    _lastResult = kHttpAborted;
  } else {
    LogFormat(g_pLogger, __LINE__, 2, L"HttpDownload", L"HttpDownload DoRequest Fail:%d",
              static_cast<int>(code));
    LogTlsVerificationFailure(_handle.get(), code, L"HttpDownload");
    _lastResult = kHttpOtherError;
  }
  // A failed write already named its own cause.
  if (_failureCause == FailureCause::kNone) {
    _failureCause = curl_support::TransferFailureCause(code, code == CURLE_OK ? _lastResult : 0);
  }
  return _lastResult;
}

size_t HttpDownload::WriteCallback(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpDownload*>(self)->OnWriteData(data, size * count);
}

size_t HttpDownload::OnWriteData(const char* data, size_t size) {
  if (!_bodyStarted) {
    _bodyStarted = true;
    long status = 0;
    curl_easy_getinfo(_handle.get(), CURLINFO_RESPONSE_CODE, &status);
    _bodyIsFile = status == 200 || status == 206;
    if (_resumeOffset > 0 && status == 200) {
      // The server ignored the range and sends the whole file.
      if (ftruncate(_tempFd, 0) != 0) return 0;
      _resumeOffset = 0;
      _written = 0;
    } else if (_resumeOffset > 0 && status == 206 && _contentRangeStart != _resumeOffset) {
      return 0;  // not the bytes that follow the leftover
    }
    if (_bodyIsFile && maxFileBytes > 0 && AnnouncedFileSize() > maxFileBytes) {
      _tooLarge = true;
      return 0;
    }
  }
  // A reply that announces no size is counted as it arrives.
  if (_bodyIsFile && maxFileBytes > 0 && _written + static_cast<int64_t>(size) > maxFileBytes) {
    _tooLarge = true;
    return 0;
  }
  const platform::WriteAllResult out = platform::WriteAll(_tempFd, data, size);
  // Disk full, file too large: the short count ends the transfer.
  if (out.error != 0) _failureCause = FailureCauseOfErrno(out.error);
  const size_t done = out.written;
  _written += static_cast<int64_t>(done);
  if (_expectedLength > 0 && _written > _expectedLength) return 0;
  return done;
}

size_t HttpDownload::HeaderCallback(char* data, size_t size, size_t count, void* self) {
  static_cast<HttpDownload*>(self)->OnHeaderLine(data, size * count);
  return size * count;
}

void HttpDownload::OnHeaderLine(const char* data, size_t size) {
  _responseHeaders.append(data, size);
  static const char kRange[] = "Content-Range:";
  std::string value;
  if (IsStatusLine(data, size)) {
    // A new response (after a redirect or a 100).
    _contentRangeStart = _contentRangeEnd = _contentRangeTotal = _contentLength = -1;
    _encodedOrChunked = false;
  } else if (HeaderIs(data, size, "Content-Length", value)) {
    char* end = nullptr;
    const long long length = std::strtoll(value.c_str(), &end, 10);
    if (end != value.c_str() && *end == '\0' && length >= 0) _contentLength = length;
  } else if (HeaderIs(data, size, "Content-Encoding", value)) {
    if (strcasecmp(value.c_str(), "identity") != 0) _encodedOrChunked = true;
  } else if (HeaderIs(data, size, "Transfer-Encoding", value)) {
    _encodedOrChunked = true;
  } else if (size > sizeof kRange - 1 && strncasecmp(data, kRange, sizeof kRange - 1) == 0) {
    std::string value(data + sizeof kRange - 1, size - (sizeof kRange - 1));
    std::size_t at = value.find("bytes ");
    if (at == std::string::npos) return;
    char* end = nullptr;
    const char* p = value.c_str() + at + 6;
    _contentRangeStart = std::strtoll(p, &end, 10);
    if (*end != '-') return;
    _contentRangeEnd = std::strtoll(end + 1, &end, 10);
    if (*end != '/') return;
    // "*" (total unknown) leaves the total at -1.
    if (end[1] >= '0' && end[1] <= '9') _contentRangeTotal = std::strtoll(end + 1, nullptr, 10);
  }
}

int HttpDownload::ProbeProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t,
                                        curl_off_t) {
  return static_cast<HttpDownload*>(self)->_cancel ? 1 : 0;
}

int HttpDownload::ProgressCallback(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* download = static_cast<HttpDownload*>(self);
  if (download->_cancel) return 1;
  try {
    download->OnProgress();
  } catch (...) {
    // The caller's callback threw; its progress display is its own business, the transfer goes on.
    LogFormat(g_pLogger, __LINE__, 5, L"HttpDownload", L"HttpDownload::ProgressCallback Crashed!");
  }
  return 0;
}

void HttpDownload::OnProgress() {
  // libcurl's own counts take in the bodies of redirects and count a compressed body's encoded
  // bytes against its decoded length; the file's bytes are counted here instead.
  if (!_callback || !_bodyIsFile || _written == _lastReported) return;
  const int64_t total = ProgressTotal();
  if (total <= 0) return;
  _lastReported = _written;
  Report(kDownloadProgress, static_cast<double>(total), static_cast<double>(_written));
}
