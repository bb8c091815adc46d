#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "net/CurlHandles.h"

// Download states reported to the caller.
enum HttpDownloadState {
  kDownloadProgress = 1,  // total and now: bytes expected and received, resume offset included
  kDownloadComplete = 2,  // the target file is complete
  kDownloadFailed = 3,
  kDownloadStart = 5,
};

typedef void (*HttpDownloadCallback)(int state, double total, double now, void* user);

// Fetches one URL into one file on the caller's thread. Bytes go to a temporary file beside the
// target (the target's name followed by "_tmp"), which a later download continues from where
// it stopped; only a complete transfer replaces the target, by rename. One object per download.
class HttpDownload {
 public:
  HttpDownload();
  ~HttpDownload();
  HttpDownload(const HttpDownload&) = delete;
  HttpDownload& operator=(const HttpDownload&) = delete;

  // `callback` may be null; `targetPath` is a native (UTF-8) path. True when the target file is
  // complete.
  bool DownloadFile(HttpDownloadCallback callback, const std::string& url,
                    const std::string& targetPath, void* user);
  void GetResponseHeaders(std::vector<std::string>& lines) const;
  // From any thread: the transfer in progress, or the next one, ends with kHttpAborted.
  void Cancel() { _cancel = true; }
  // The shared result code of the last transfer (HTTP status, kHttpAborted, kHttpOtherError).
  int LastResult() const { return _lastResult; }

  // Seconds; each applies only when above 0.
  int timeout = 0;
  int connectTimeout = 0;
  // Without a whole-transfer time-out, a transfer that receives nothing for this many seconds
  // ends as a failure, so a stalled server cannot hold a worker (and the exit) for ever.
  int stallTimeout = 60;

 private:
  void QueryContentLength();
  bool OpenTempFile();
  void SetOptions();
  int DoRequest();
  // Unlocks and closes the temporary file, after moving it to the target when `complete`.
  bool CloseTempFile(bool complete);
  // Whether a 206 answer ended the file: its slice runs to the last byte and the temporary
  // file now holds every byte.
  bool RangeReachesEnd() const;
  size_t OnWriteData(const char* data, size_t size);
  void OnHeaderLine(const char* data, size_t size);
  void OnProgress(double total, double now);
  void Report(int state, double total, double now);

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static int ProgressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                              curl_off_t ulnow);
  static int ProbeProgressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow,
                                   curl_off_t ultotal, curl_off_t ulnow);

  CurlEasyPtr _handle;
  CurlSlistPtr _headers;
  std::string _url;
  std::string _targetPath;
  std::string _tempPath;
  int _tempFd = -1;
  int64_t _written = 0;
  int64_t _expectedLength = 0;
  int64_t _resumeOffset = 0;
  // From the Content-Range of the answer in progress ("bytes start-end/total"); -1 when absent
  // or unknown ("*").
  int64_t _contentRangeStart = -1;
  int64_t _contentRangeEnd = -1;
  int64_t _contentRangeTotal = -1;
  bool _bodyStarted = false;
  HttpDownloadCallback _callback = nullptr;
  void* _user = nullptr;
  double _lastReported = 0;
  std::atomic<bool> _cancel{false};
  int _lastCurlCode = 0;
  int _lastResult = 0;
  std::string _responseHeaders;
};
