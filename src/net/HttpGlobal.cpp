/*
 * Starts and stops libcurl for the process and keeps the table of mutexes behind OpenSSL's lock
 * callback, which is filled before the callback is installed and emptied only after it is removed.
 */
#include "net/HttpGlobal.h"

#include "net/CurlHandleCache.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <memory>
#include <mutex>
#include <vector>

const char* const kDefaultUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.157 Safari/537.36 LBBROWSER";

namespace {

bool g_httpInitialised = false;
std::vector<std::unique_ptr<std::mutex>> g_sslLocks;

}  // namespace

void SslLockingCallback(int mode, int lockNumber, const char*, int) {
  // With n mutexes the usable numbers are 0 to n-1; for others the call returns without locking.
  if (lockNumber < 0 || static_cast<std::size_t>(lockNumber) >= g_sslLocks.size() ||
      !g_sslLocks[lockNumber]) {
    return;
  }
  if (mode & CRYPTO_LOCK) {
    g_sslLocks[lockNumber]->lock();
  } else {
    g_sslLocks[lockNumber]->unlock();
  }
}

void HttpGlobalInit() {
  // The flag is a plain bool, so calls must not overlap.
  if (g_httpInitialised) return;
  curl_global_init(CURL_GLOBAL_ALL);
  int count = CRYPTO_num_locks();
  for (int i = 0; i < count; ++i) g_sslLocks.push_back(std::make_unique<std::mutex>());
  // Both are no-ops with OpenSSL 3; they matter only when linked against an older library.
  CRYPTO_set_id_callback(nullptr);
  CRYPTO_set_locking_callback(SslLockingCallback);
  g_httpInitialised = true;
}

void HttpGlobalCleanup() {
  if (!g_httpInitialised) return;
  CRYPTO_set_id_callback(nullptr);
  CRYPTO_set_locking_callback(nullptr);
  g_sslLocks.clear();
  // Has to precede curl_global_cleanup, after which libcurl handles may no longer be used or
  // closed.
  DropThreadCurlHandles();
  curl_global_cleanup();
  g_httpInitialised = false;
}
