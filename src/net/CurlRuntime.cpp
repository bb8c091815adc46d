// The libcurl functions this program uses, bound to the library on the first call instead of at
// process start. libcurl and the libraries it pulls in (Kerberos, LDAP, GnuTLS, SSH, RTMP...)
// cost the dynamic loader about 20 ms before main; loaded here they load on the first request,
// on a worker thread, and while the start holds the requests (HoldNetworkRequests) not before
// the main window has drawn itself.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/Logger.h"
#include "net/HttpGlobal.h"
#include "platform/LibraryLoader.h"
#include "platform/Unicode.h"

namespace {

struct CurlApi {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_global_cleanup) global_cleanup = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  decltype(&::curl_share_init) share_init = nullptr;
  decltype(&::curl_share_setopt) share_setopt = nullptr;
  decltype(&::curl_share_cleanup) share_cleanup = nullptr;
  decltype(&::curl_mime_init) mime_init = nullptr;
  decltype(&::curl_mime_free) mime_free = nullptr;
  decltype(&::curl_mime_addpart) mime_addpart = nullptr;
  decltype(&::curl_mime_name) mime_name = nullptr;
  decltype(&::curl_mime_data) mime_data = nullptr;
  decltype(&::curl_mime_type) mime_type = nullptr;
  decltype(&::curl_mime_filename) mime_filename = nullptr;
  decltype(&::curl_mime_filedata) mime_filedata = nullptr;
  bool loaded = false;
};

// A global initialisation asked for before the library is loaded is done when it loads; the
// library runs its own on the first handle anyway, this keeps the flags the caller chose.
std::mutex g_initLock;
long g_pendingInitFlags = 0;
bool g_initPending = false;
std::atomic<bool> g_everLoaded{false};

// See HoldNetworkRequests. The flag is read on every call, the rest only while it is set.
struct RequestHold {
  std::atomic<bool> held{false};
  std::mutex lock;
  std::condition_variable released;
  std::thread::id holder;
  std::chrono::steady_clock::time_point until;
  int waiting = 0;
};

RequestHold& Hold() {
  // Never destroyed: a request thread left running at the process's end may still ask.
  static auto* hold = new RequestHold();
  return *hold;
}

void WaitWhileHeld() {
  RequestHold& hold = Hold();
  if (!hold.held.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> guard(hold.lock);
  // The holding thread would wait for itself.
  if (!hold.held.load() || std::this_thread::get_id() == hold.holder) return;
  ++hold.waiting;
  hold.released.wait_until(guard, hold.until, [&hold] { return !hold.held.load(); });
  --hold.waiting;
  // A bound that passed ends the hold for every later call as well.
  if (hold.held.load() && std::chrono::steady_clock::now() >= hold.until) {
    hold.held.store(false, std::memory_order_release);
    hold.released.notify_all();
  }
}

// Without the library every call fails the way libcurl fails when it cannot start: no handle,
// CURLE_FAILED_INIT, so requests report a failure instead of the program not starting at all.
const CurlApi& LoadedApi() {
  static const CurlApi api = [] {
    CurlApi a;
    const platform::OpenedLibrary library = platform::OpenLibrary(
        "libcurl.so.4",
        {{"curl_global_init", a.global_init},     {"curl_global_cleanup", a.global_cleanup},
         {"curl_easy_init", a.easy_init},         {"curl_easy_cleanup", a.easy_cleanup},
         {"curl_easy_reset", a.easy_reset},       {"curl_easy_setopt", a.easy_setopt},
         {"curl_easy_getinfo", a.easy_getinfo},   {"curl_easy_perform", a.easy_perform},
         {"curl_slist_append", a.slist_append},   {"curl_slist_free_all", a.slist_free_all},
         {"curl_share_init", a.share_init},       {"curl_share_setopt", a.share_setopt},
         {"curl_share_cleanup", a.share_cleanup}, {"curl_mime_init", a.mime_init},
         {"curl_mime_free", a.mime_free},         {"curl_mime_addpart", a.mime_addpart},
         {"curl_mime_name", a.mime_name},         {"curl_mime_data", a.mime_data},
         {"curl_mime_type", a.mime_type},         {"curl_mime_filename", a.mime_filename},
         {"curl_mime_filedata", a.mime_filedata}});
    if (library.handle == nullptr) {
      LOG_ERROR(L"libcurl not loaded: %ls", platform::Utf8ToWideString(library.error).c_str());
      return a;
    }
    a.loaded = true;
    std::lock_guard<std::mutex> guard(g_initLock);
    if (g_initPending) a.global_init(g_pendingInitFlags);
    g_initPending = false;
    g_everLoaded.store(true);
    return a;
  }();
  return api;
}

const CurlApi& Api() {
  WaitWhileHeld();
  return LoadedApi();
}

// Which kind of value an option takes follows from its number's range.
bool TakesLong(CURLoption option) { return option < CURLOPTTYPE_OBJECTPOINT; }
bool TakesOffT(CURLoption option) {
  return option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB;
}

// The library's function, or what libcurl answers when it cannot start.
template <auto Function, typename... Args>
using ResultOf = std::invoke_result_t<
    std::remove_reference_t<decltype(std::declval<const CurlApi&>().*Function)>, Args...>;
template <auto Function, typename... Args>
ResultOf<Function, Args...> CallOr(ResultOf<Function, Args...> failure, Args... args) {
  const CurlApi& api = Api();
  return api.loaded ? (api.*Function)(args...) : failure;
}

}  // namespace

void HoldNetworkRequests(std::chrono::milliseconds bound) {
  RequestHold& hold = Hold();
  std::lock_guard<std::mutex> guard(hold.lock);
  hold.holder = std::this_thread::get_id();
  hold.until = std::chrono::steady_clock::now() + bound;
  hold.held.store(true, std::memory_order_release);
}

void ReleaseNetworkRequests() {
  RequestHold& hold = Hold();
  {
    std::lock_guard<std::mutex> guard(hold.lock);
    if (!hold.held.load()) return;
    hold.held.store(false, std::memory_order_release);
  }
  hold.released.notify_all();
}

int ThreadsWaitingForNetwork() {
  RequestHold& hold = Hold();
  std::lock_guard<std::mutex> guard(hold.lock);
  return hold.waiting;
}

extern "C" {

CURLcode curl_global_init(long flags) {
  {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (!g_everLoaded.load()) {
      g_pendingInitFlags = flags;
      g_initPending = true;
      return CURLE_OK;
    }
  }
  return CallOr<&CurlApi::global_init>(CURLE_FAILED_INIT, flags);
}

void curl_global_cleanup(void) {
  {
    std::lock_guard<std::mutex> guard(g_initLock);
    if (!g_everLoaded.load()) {
      g_initPending = false;
      return;
    }
  }
  Api().global_cleanup();
}

CURL* curl_easy_init(void) { return CallOr<&CurlApi::easy_init>(nullptr); }

void curl_easy_cleanup(CURL* handle) {
  if (handle != nullptr) Api().easy_cleanup(handle);
}

void curl_easy_reset(CURL* handle) {
  if (handle != nullptr) Api().easy_reset(handle);
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  const CurlApi& api = Api();
  if (!api.loaded) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  if (TakesLong(option)) {
    result = api.easy_setopt(handle, option, va_arg(args, long));
  } else if (TakesOffT(option)) {
    result = api.easy_setopt(handle, option, va_arg(args, curl_off_t));
  } else {
    // Object, function and blob options all take one pointer.
    result = api.easy_setopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  const CurlApi& api = Api();
  if (!api.loaded) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return api.easy_getinfo(handle, info, out);
}

CURLcode curl_easy_perform(CURL* handle) {
  return CallOr<&CurlApi::easy_perform>(CURLE_FAILED_INIT, handle);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  return CallOr<&CurlApi::slist_append>(nullptr, list, text);
}

void curl_slist_free_all(struct curl_slist* list) {
  if (list != nullptr) Api().slist_free_all(list);
}

CURLSH* curl_share_init(void) { return CallOr<&CurlApi::share_init>(nullptr); }

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
  const CurlApi& api = Api();
  if (!api.loaded) return CURLSHE_NOT_BUILT_IN;
  va_list args;
  va_start(args, option);
  CURLSHcode result;
  if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
    result = api.share_setopt(share, option, va_arg(args, int));
  } else {
    result = api.share_setopt(share, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
  return CallOr<&CurlApi::share_cleanup>(CURLSHE_INVALID, share);
}

curl_mime* curl_mime_init(CURL* handle) { return CallOr<&CurlApi::mime_init>(nullptr, handle); }

void curl_mime_free(curl_mime* mime) {
  if (mime != nullptr) Api().mime_free(mime);
}

curl_mimepart* curl_mime_addpart(curl_mime* mime) {
  return CallOr<&CurlApi::mime_addpart>(nullptr, mime);
}

CURLcode curl_mime_name(curl_mimepart* part, const char* name) {
  return CallOr<&CurlApi::mime_name>(CURLE_FAILED_INIT, part, name);
}

CURLcode curl_mime_data(curl_mimepart* part, const char* data, size_t size) {
  return CallOr<&CurlApi::mime_data>(CURLE_FAILED_INIT, part, data, size);
}

CURLcode curl_mime_type(curl_mimepart* part, const char* type) {
  return CallOr<&CurlApi::mime_type>(CURLE_FAILED_INIT, part, type);
}

CURLcode curl_mime_filename(curl_mimepart* part, const char* name) {
  return CallOr<&CurlApi::mime_filename>(CURLE_FAILED_INIT, part, name);
}

CURLcode curl_mime_filedata(curl_mimepart* part, const char* path) {
  return CallOr<&CurlApi::mime_filedata>(CURLE_FAILED_INIT, part, path);
}

}  // extern "C"
