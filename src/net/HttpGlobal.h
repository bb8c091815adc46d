#pragma once

// Process-wide HTTP start-up and shutdown, and what the three request classes share.

#include <chrono>

// Result of every perform step: the HTTP status of the last response when the transfer
// completed, otherwise one of these. Callers test for 200 and treat all else as failure.
enum HttpResult {
  kHttpReadError = 96,      // a local source (a file part) could not be read
  kHttpConnectFailed = 97,  // HttpRequest only; the others report kHttpOtherError
  kHttpTimedOut = 98,
  kHttpAborted = 99,  // a callback (progress or cancel) ended the transfer
  kHttpOtherError = 999,
};

// Sent as "User-Agent" by every request, as the service expects.
extern const char* const kDefaultUserAgent;

// Once per process before the first request, on the start-up thread; again only after
// HttpGlobalCleanup.
void HttpGlobalInit();
// Once at shutdown after the last request.
void HttpGlobalCleanup();
// OpenSSL's lock hook for TLS libraries that need one; OpenSSL 3 locks by itself and never
// calls it.
void SslLockingCallback(int mode, int lockNumber, const char* file, int line);

// Until released (at the latest when `bound` has passed), every call into the network library
// waits, on whatever thread makes it, except on the thread that holds: requests started while
// the main window is being made load libcurl and the TLS libraries, and run their answers'
// handlers, while the window's first picture waits for the same loader and the same thread.
// A second hold moves the bound. Releasing without a hold does nothing.
void HoldNetworkRequests(std::chrono::milliseconds bound);
void ReleaseNetworkRequests();
// How many threads wait for the release now.
int ThreadsWaitingForNetwork();
