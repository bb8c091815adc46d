#include "net/TlsTrust.h"

#include "BuildConfig.h"
#include "base/Logger.h"
#include "net/ServiceSettings.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// The extra authorities of one combination of sources, as the files were when it was read.
struct TrustSet {
  std::vector<std::unique_ptr<X509, X509Free>> certs;
  std::vector<std::string> folders;
};

std::string FileStamp(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "-";
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Parsed sources by file name and stamp. A handle is given a pointer into the cache for its
// handshakes, so sets stay until the process ends; a changed file only adds one.
class TrustCache {
 public:
  const TrustSet* Find(const std::string& bundle, const std::string& certFile,
                       const std::string& certDir) {
    std::string key = bundle + '\n' + FileStamp(bundle) + '\n' + certFile + '\n' +
                      FileStamp(certFile) + '\n' + certDir;
    std::lock_guard<std::mutex> guard(_lock);
    auto found = _sets.find(key);
    if (found != _sets.end()) return found->second;
    auto set = std::make_unique<TrustSet>();
    if (!bundle.empty()) LoadPem(bundle, L"ca_bundle", *set);
    if (!certFile.empty()) LoadPem(certFile, L"SSL_CERT_FILE", *set);
    std::size_t start = 0;
    while (start <= certDir.size() && !certDir.empty()) {
      std::size_t end = certDir.find(':', start);
      if (end == std::string::npos) end = certDir.size();
      std::string folder = certDir.substr(start, end - start);
      if (!folder.empty()) {
        if (IsFolder(folder)) {
          set->folders.push_back(folder);
        } else {
          LogOnce(folder, L"SSL_CERT_DIR");
        }
      }
      start = end + 1;
    }
    const TrustSet* result = nullptr;
    if (!set->certs.empty() || !set->folders.empty()) {
      _kept.push_back(std::move(set));
      result = _kept.back().get();
    }
    _sets.emplace(std::move(key), result);
    return result;
  }

 private:
  void LoadPem(const std::string& path, const wchar_t* source, TrustSet& set) {
    std::unique_ptr<BIO, BioFree> bio(BIO_new_file(path.c_str(), "r"));
    std::size_t before = set.certs.size();
    while (bio) {
      X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
      if (!cert) break;
      set.certs.emplace_back(cert);
    }
    // The end of the file also leaves an error on the queue; it must not reach a later
    // handshake's error report.
    ERR_clear_error();
    if (set.certs.size() == before) LogOnce(path, source);
  }

  void LogOnce(const std::string& path, const wchar_t* source) {
    if (!_logged.insert(path).second) return;
    LOG_WARN(
        L"TLS: the certificates of %ls \"%hs\" cannot be read; the system store alone is "
        L"trusted",
        source, path.c_str());
  }

  std::mutex _lock;
  std::map<std::string, const TrustSet*> _sets;
  std::list<std::unique_ptr<TrustSet>> _kept;
  std::set<std::string> _logged;
};

TrustCache& Cache() {
  static TrustCache* cache = new TrustCache();  // handshakes may run during static destruction
  return *cache;
}

CURLcode AddExtraTrust(CURL*, void* sslContext, void* data) {
  const auto* set = static_cast<const TrustSet*>(data);
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  if (!store || !set) return CURLE_OK;
  for (const auto& cert : set->certs) X509_STORE_add_cert(store, cert.get());
  for (const auto& folder : set->folders) X509_STORE_load_path(store, folder.c_str());
  ERR_clear_error();
  return CURLE_OK;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

void ApplyExtraTrust(CURL* handle) {
  const std::string bundle = GetCaBundleSetting();
  const TrustSet* set =
      Cache().Find(bundle, Environment("SSL_CERT_FILE"), Environment("SSL_CERT_DIR"));
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, set ? &AddExtraTrust : nullptr);
  curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, const_cast<TrustSet*>(set));
  // The authorities are added to the store of one handshake; a store kept for later transfers
  // would go on trusting them after the setting is gone.
  if (set) curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
}

bool IsTlsVerificationFailure(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
         code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_INVALIDCERTSTATUS;
}

void LogTlsVerificationFailure(CURL* handle, CURLcode code, const wchar_t* unit) {
  if (!IsTlsVerificationFailure(code)) return;
  const char* url = nullptr;
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url);
  LOG_ERROR(L"%ls: the certificate of %hs is not trusted (%d)", unit,
            OriginOfUrl(url ? url : "").c_str(), static_cast<int>(code));
}

std::string OriginOfUrl(const std::string& url) {
  std::size_t scheme = url.find("://");
  std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  std::size_t end = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, end == std::string::npos ? end : end - hostStart);
  std::size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  return url.substr(0, hostStart) + authority;
}
