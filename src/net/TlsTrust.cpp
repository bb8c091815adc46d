#include "net/TlsTrust.h"

#include "BuildConfig.h"
#include "base/Logger.h"
#include "net/FileStamp.h"
#include "net/ServiceSettings.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// What one combination of sources makes the handshakes trust: a file of the system bundle
// followed by the extra certificates, and the certificate folders to search.
struct TrustSet {
  std::string file;
  std::string folders;
};

// A folder only this user can enter, for the combined bundles; removed at exit.
const std::string& PrivateFolder() {
  // Never destroyed: the exit handler that removes the folder runs after static destructors
  // of objects made before it was registered.
  static const std::string* folder = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(runtime && *runtime ? runtime
                                      : temp && *temp     ? temp
                                                          : "/tmp") +
                          "/qv-trust-XXXXXX";
    auto* made = new std::string(mkdtemp(pattern.data()) ? pattern : std::string());
    if (!made->empty()) {
      std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(PrivateFolder(), ignored);
      });
    }
    return made;
  }();
  return *folder;
}

// libcurl copies a blob of certificates into every request it compares for reuse (a quarter
// of a megabyte each time); a file name is compared instead, and its store is cached.
std::string WriteBundle(const std::string& pem, int number) {
  const std::string& folder = PrivateFolder();
  if (folder.empty()) return {};
  const std::string path = folder + "/bundle-" + std::to_string(number) + ".pem";
  std::unique_ptr<BIO, BioFree> out(BIO_new_file(path.c_str(), "wb"));
  const bool written = out && BIO_write(out.get(), pem.data(), static_cast<int>(pem.size())) ==
                                  static_cast<int>(pem.size());
  out.reset();
  ERR_clear_error();
  return written ? path : std::string();
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadWholeFile(const std::string& path) {
  std::unique_ptr<BIO, BioFree> bio(BIO_new_file(path.c_str(), "rb"));
  std::string text;
  char block[16384];
  int n = 0;
  while (bio && (n = BIO_read(bio.get(), block, sizeof block)) > 0) text.append(block, n);
  ERR_clear_error();
  return text;
}

// Parsed sources by file name and stamp. A handle is given a pointer into the cache, so sets
// stay until the process ends; a changed file only adds one.
class TrustCache {
 public:
  const TrustSet* Find(const std::string& systemFile, const std::string& systemFolder,
                       const std::string& bundle, const std::string& certFile,
                       const std::string& certDir) {
    const FileStamp bundleStamp = FileStamp::Of(bundle);
    const FileStamp systemStamp = SystemStamp(systemFile);
    // SSL_CERT_FILE often names the system bundle itself.
    const FileStamp certFileStamp = certFile == systemFile ? systemStamp : FileStamp::Of(certFile);
    std::lock_guard<std::mutex> guard(_lock);
    // Asked before every transfer and almost always with what was asked last time: answered
    // without copying a name or building the key.
    if (_last && _last->bundleStamp == bundleStamp && _last->certFileStamp == certFileStamp &&
        _last->systemStamp == systemStamp && _last->bundle == bundle &&
        _last->certFile == certFile && _last->certDir == certDir &&
        _last->systemFile == systemFile && _last->systemFolder == systemFolder) {
      return _lastResult;
    }
    _last = Lookup{systemFile, systemFolder, bundle,        certFile,
                   certDir,    bundleStamp,  certFileStamp, systemStamp};
    _lastResult = FindByKey(*_last);
    return _lastResult;
  }

 private:
  struct Lookup {
    std::string systemFile, systemFolder, bundle, certFile, certDir;
    FileStamp bundleStamp, certFileStamp, systemStamp;
  };

  // The system bundle changes only with an update of the system's certificates: looked at
  // once a second, not for every transfer.
  FileStamp SystemStamp(const std::string& systemFile) {
    constexpr auto kRecheck = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(_systemLock);
    if (_systemChecked && systemFile == _systemFile && now - *_systemChecked < kRecheck) {
      return _systemStamp;
    }
    _systemStamp = FileStamp::Of(systemFile);
    _systemFile = systemFile;
    _systemChecked = now;
    return _systemStamp;
  }

  const TrustSet* FindByKey(const Lookup& lookup) {
    const std::string& systemFile = lookup.systemFile;
    const std::string& systemFolder = lookup.systemFolder;
    const std::string& bundle = lookup.bundle;
    const std::string& certFile = lookup.certFile;
    const std::string& certDir = lookup.certDir;
    std::string key = bundle + '\n' + lookup.bundleStamp.Text() + '\n' + certFile + '\n' +
                      lookup.certFileStamp.Text() + '\n' + certDir + '\n' + systemFolder + '\n' +
                      systemFile + '\n' + lookup.systemStamp.Text();
    auto found = _sets.find(key);
    if (found != _sets.end()) return found->second;
    std::string extra;
    if (!bundle.empty()) extra += ReadPem(bundle, L"ca_bundle");
    // The system bundle is in the combined file already; twice would double the certificates
    // every new connection loads.
    if (!certFile.empty() && certFile != systemFile) extra += ReadPem(certFile, L"SSL_CERT_FILE");
    std::string folders;
    std::size_t start = 0;
    while (start < certDir.size()) {
      std::size_t end = certDir.find(':', start);
      if (end == std::string::npos) end = certDir.size();
      std::string folder = certDir.substr(start, end - start);
      if (IsFolder(folder)) {
        folders += ':' + folder;
      } else if (!folder.empty()) {
        LogOnce(folder, L"SSL_CERT_DIR");
      }
      start = end + 1;
    }
    const TrustSet* result = nullptr;
    if (!extra.empty() || !folders.empty()) {
      auto set = std::make_unique<TrustSet>();
      if (!extra.empty()) {
        set->file =
            WriteBundle(ReadWholeFile(systemFile) + "\n" + extra, static_cast<int>(_kept.size()));
        if (set->file.empty()) LogOnce(bundle + certFile, L"a combined bundle of");
      }
      if (!folders.empty()) set->folders = systemFolder + folders;
      _kept.push_back(std::move(set));
      result = _kept.back().get();
    }
    _sets.emplace(std::move(key), result);
    return result;
  }

  // The certificates of the file written out again, so nothing else in it reaches the
  // handshake; empty (and logged once) when there are none.
  std::string ReadPem(const std::string& path, const wchar_t* source) {
    std::unique_ptr<BIO, BioFree> in(BIO_new_file(path.c_str(), "r"));
    std::unique_ptr<BIO, BioFree> out(BIO_new(BIO_s_mem()));
    int count = 0;
    while (in && out) {
      std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
      if (!cert) break;
      if (PEM_write_bio_X509(out.get(), cert.get()) == 1) ++count;
    }
    // The end of the file leaves an error on the queue; it must not reach a later handshake's
    // error report.
    ERR_clear_error();
    if (count == 0) {
      LogOnce(path, source);
      return {};
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  }

  void LogOnce(const std::string& path, const wchar_t* source) {
    if (!_logged.insert(path).second) return;
    LOG_WARN(
        L"TLS: the certificates of %ls \"%hs\" cannot be read; the system store alone is "
        L"trusted",
        source, path.c_str());
  }

  std::mutex _systemLock;
  std::string _systemFile;
  FileStamp _systemStamp;
  std::optional<std::chrono::steady_clock::time_point> _systemChecked;
  std::mutex _lock;
  std::optional<Lookup> _last;
  const TrustSet* _lastResult = nullptr;
  std::map<std::string, const TrustSet*> _sets;
  std::list<std::unique_ptr<TrustSet>> _kept;
  std::set<std::string> _logged;
};

TrustCache& Cache() {
  static TrustCache* cache = new TrustCache();  // handshakes may run during static destruction
  return *cache;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

void ApplyExtraTrust(CURL* handle) {
  const char* systemFile = nullptr;
  const char* systemFolder = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CAINFO, &systemFile);
  curl_easy_getinfo(handle, CURLINFO_CAPATH, &systemFolder);
  const TrustSet* set =
      Cache().Find(systemFile ? systemFile : "", systemFolder ? systemFolder : "",
                   GetCaBundleSetting(), Environment("SSL_CERT_FILE"), Environment("SSL_CERT_DIR"));
  if (!set) return;
  // Given as the handle's certificate authorities (not added to a handshake's store behind
  // libcurl's back) so that libcurl reuses a connection or resumes a TLS session only under
  // the same trust: one made while the setting named a bundle is not used once it is gone.
  if (!set->file.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, set->file.c_str());
  if (!set->folders.empty()) curl_easy_setopt(handle, CURLOPT_CAPATH, set->folders.c_str());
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
