#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/CurlHandleCache.h"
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
// target (its part, base/DownloadPartNames.h), which a later download continues from where
// it stopped when the remote file is still the same one; only a complete transfer replaces the
// target, by rename. Complete means as many bytes as the reply announced, or where it announced
// none (a compressed or chunked reply), as many as the size probe found. Progress counts the
// bytes of the file, never those of redirect or error replies. One object per download.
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

  // Told, on the download's thread, of each file the download makes beside its target (the
  // part and its resume record) as soon as it is made: a run that keeps its files for itself
  // records them. Files a download continues from an earlier one are not told.
  std::function<void(const std::string& path)> onFileMade;
  // Seconds; each applies only when above 0.
  int timeout = 0;
  int connectTimeout = 0;
  // Without a whole-transfer time-out, a transfer that receives nothing for this many seconds
  // ends as a failure, so a stalled server cannot hold a worker (and the exit) for ever.
  int stallTimeout = 60;
  // Bytes; when above 0, a file announced or received beyond this ends the transfer as a
  // failure, so an endless or oversized answer cannot fill the disk.
  int64_t maxFileBytes = 0;
  // The last transfer ended because the file passed maxFileBytes.
  bool ExceededMaxFileBytes() const { return _tooLarge; }
  // Why the last download failed, as the user should read it: the transfer's failure, or the
  // write of the file (no room, no permission) including its final rename; kNone when the
  // download succeeded or cannot tell.
  FailureCause LastFailureCause() const { return _failureCause; }

 private:
  void QueryContentLength();
  void OnProbeHeaderLine(const char* data, size_t size);
  bool OpenTempFile();
  void SetOptions();
  int DoRequest();
  // Unlocks and closes the temporary file, after moving it to the target when `complete`.
  bool CloseTempFile(bool complete);
  // Whether a 206 answer ended the file: its slice runs to the last byte and the temporary
  // file now holds every byte.
  bool RangeReachesEnd() const;
  bool IsComplete(int result) const;
  // The size of the whole file by the reply in progress: the Content-Range total of a 206, the
  // length of a plain 200; -1 when it tells none (chunked, compressed, or close-delimited).
  int64_t AnnouncedFileSize() const;
  // What progress counts against: the announced size, else the probe's; 0 when unknown.
  int64_t ProgressTotal() const;
  size_t OnWriteData(const char* data, size_t size);
  void OnHeaderLine(const char* data, size_t size);
  void OnProgress();
  void Report(int state, double total, double now);

  static size_t WriteCallback(char* data, size_t size, size_t count, void* self);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* self);
  static int ProgressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
                              curl_off_t ulnow);
  static int ProbeProgressCallback(void* self, curl_off_t dltotal, curl_off_t dlnow,
                                   curl_off_t ultotal, curl_off_t ulnow);
  static size_t ProbeHeaderCallback(char* data, size_t size, size_t count, void* self);

  CurlHandlePtr _handle;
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
  // Of the reply in progress.
  int64_t _contentLength = -1;
  bool _encodedOrChunked = false;
  // The probe's validator of the remote file (see DownloadResumeRecord.h); empty when none.
  std::string _probeEtag;
  std::string _probeLastModified;
  std::string _validator;
  bool _bodyStarted = false;
  bool _bodyIsFile = false;  // the body in progress is the file's, not an error page's
  bool _tooLarge = false;
  FailureCause _failureCause = FailureCause::kNone;
  HttpDownloadCallback _callback = nullptr;
  void* _user = nullptr;
  int64_t _lastReported = -1;
  std::atomic<bool> _cancel{false};
  int _lastCurlCode = 0;
  int _lastResult = 0;
  std::string _responseHeaders;
};
