#include "net/CurlHandleCache.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

struct CurlHandleSockets {
  std::mutex lock;  // libcurl may close a connection's socket while another thread holds none
  std::set<curl_socket_t> open;
};

namespace {

// A thread rarely has more than a download's probe and its transfer, or a request made while
// another one's callback runs, open at once.
constexpr std::size_t kKeptPerThread = 4;

class SharedSessions {
 public:
  SharedSessions() : _share(curl_share_init()) {
    if (!_share) return;
    curl_share_setopt(_share, CURLSHOPT_LOCKFUNC, &SharedSessions::Lock);
    curl_share_setopt(_share, CURLSHOPT_UNLOCKFUNC, &SharedSessions::Unlock);
    curl_share_setopt(_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  CURLSH* Get() const { return _share; }

 private:
  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<SharedSessions*>(self)->Mutex(data).lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<SharedSessions*>(self)->Mutex(data).unlock();
  }
  std::mutex& Mutex(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    return _locks[index < _locks.size() ? index : 0];
  }

  CURLSH* _share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> _locks;
};

CURLSH* Sessions() {
  // Never freed: handles kept by threads that outlive static destruction still point at it.
  static SharedSessions* sessions = new SharedSessions();
  return sessions->Get();
}

void Destroy(CURL* handle, CurlHandleSockets* sockets) {
  curl_easy_cleanup(handle);  // closes the connections through CloseSocket first
  delete sockets;
}

struct ThreadHandles {
  std::vector<std::pair<CURL*, CurlHandleSockets*>> idle;
  ~ThreadHandles() { Drop(); }
  void Drop() {
    for (auto [handle, sockets] : idle) Destroy(handle, sockets);
    idle.clear();
  }
};

curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
  const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  auto* sockets = static_cast<CurlHandleSockets*>(self);
  std::lock_guard<std::mutex> guard(sockets->lock);
  sockets->open.insert(fd);
  return fd;
}

int CloseSocket(void* self, curl_socket_t fd) {
  auto* sockets = static_cast<CurlHandleSockets*>(self);
  {
    std::lock_guard<std::mutex> guard(sockets->lock);
    sockets->open.erase(fd);
  }
  return close(fd);
}

// An idle HTTP/1.1 connection receives nothing; whatever waits on one means the server is
// done with it. Emptied and shut, it reads as closed, so libcurl drops it instead of using it.
void CloseConnectionsTheServerEnded(CurlHandleSockets& sockets) {
  std::lock_guard<std::mutex> guard(sockets.lock);
  for (const curl_socket_t fd : sockets.open) {
    char byte;
    if (recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) continue;
    char block[4096];
    while (recv(fd, block, sizeof block, MSG_DONTWAIT) > 0) {
    }
    shutdown(fd, SHUT_RDWR);
  }
}

ThreadHandles& Kept() {
  thread_local ThreadHandles handles;
  return handles;
}

}  // namespace

void CurlHandleReturner::operator()(CURL* handle) const {
  if (!handle) return;
  ThreadHandles& kept = Kept();
  if (kept.idle.size() >= kKeptPerThread || !sockets) {
    Destroy(handle, sockets);
    return;
  }
  // Resets the options (pointers into the finished request among them); connections, the
  // session cache and the share stay.
  curl_easy_reset(handle);
  kept.idle.emplace_back(handle, sockets);
}

CurlHandlePtr AcquireCurlHandle() {
  ThreadHandles& kept = Kept();
  CURL* handle = nullptr;
  CurlHandleSockets* sockets = nullptr;
  if (!kept.idle.empty()) {
    std::tie(handle, sockets) = kept.idle.back();
    kept.idle.pop_back();
    CloseConnectionsTheServerEnded(*sockets);
  } else {
    handle = curl_easy_init();
    if (!handle) return CurlHandlePtr();
    sockets = new CurlHandleSockets();
  }
  if (CURLSH* share = Sessions()) curl_easy_setopt(handle, CURLOPT_SHARE, share);
  // A connection keeps the close function it was opened with, so `sockets` lives as long as
  // the handle.
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, sockets);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
  curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, sockets);
  return CurlHandlePtr(handle, CurlHandleReturner{sockets});
}

void DropThreadCurlHandles() { Kept().Drop(); }
