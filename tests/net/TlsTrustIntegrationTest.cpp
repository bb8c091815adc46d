/*
 * Runs real HTTPS requests against a loopback server whose certificate is signed by an authority
 * made in the test, and checks when that authority is trusted. The fixture writes bundles to a
 * temporary folder, and the cases make them known through the "ca_bundle" setting, SSL_CERT_FILE
 * or SSL_CERT_DIR before sending a request. A result of 200 means the chain was accepted,
 * kHttpOtherError that it was not. Other cases follow changes to a bundle between requests and
 * count what is logged. The settings file is shared by the process, so the fixture resets it
 * before and after each case.
 */
#include "net/TlsTrust.h"

#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <cstdio>

#include "net/HttpDownload.h"
#include "net/HttpGlobal.h"
#include "net/HttpRequest.h"
#include "net/NetTestSupport.h"
#include "net/ServerApi.h"
#include "net/ServiceTestSupport.h"
#include "service/LoopbackServer.h"
#include "service/SelfSignedCert.h"

namespace {

using net_test::LogCapture;
using net_test::TempFolder;
using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;
using standin::SelfSignedCert;

// Restores an environment variable a case changed.
class ScopedEnv {
 public:
  // An empty value removes the variable instead of setting it to empty text. The old value is
  // copied first, because the pointer from getenv may not survive the setenv below.
  ScopedEnv(const char* name, const std::string& value) : _name(name) {
    if (const char* old = getenv(name)) _old = old;
    _had = getenv(name) != nullptr;
    if (value.empty()) {
      unsetenv(name);
    } else {
      setenv(name, value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    if (_had) {
      setenv(_name, _old.c_str(), 1);
    } else {
      unsetenv(_name);
    }
  }

 private:
  // Kept as a pointer, not a copy, so the name must outlive this object; the cases pass literals.
  const char* _name;
  std::string _old;
  // Kept apart from _old, since a variable set to empty text must come back as set, not be
  // removed.
  bool _had = false;
};

// The name OpenSSL looks a certificate up by in a certificate folder ("<subject hash>.0").
std::string HashedName(const std::string& pem) {
  // The BIO reads straight from the string's memory without copying it, so pem has to stay alive
  // until BIO_free.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  char name[32] = "";
  // Eight hex digits of the hash, then ".0" for the first certificate with that hash. If the PEM
  // cannot be read the name stays empty.
  if (cert) std::snprintf(name, sizeof name, "%08lx.0", X509_subject_name_hash(cert));
  X509_free(cert);
  BIO_free(bio);
  return name;
}

// A server whose certificate a company authority made in the test signed, and a second
// authority that signed nothing of it.
class TlsTrustTest : public net_test::HttpTest {
 protected:
  void SetUp() override {
    ASSERT_NE(_authority.ServerContext(), nullptr);
    ASSERT_TRUE(_server.Start());
    _folder.Write("company.pem", _authority.CertificatePem());
    _folder.Write("other.pem", _other.CertificatePem());
    // Starts like a certificate but has no usable content, so the file opens and yields no
    // authority.
    _folder.Write("garbage.pem", "-----BEGIN CERTIFICATE-----\nnot base64\n");
    // The same authority again, under the hashed name that a lookup by folder needs.
    _folder.Write("hashed/" + HashedName(_authority.CertificatePem()), _authority.CertificatePem());
    service_test::WriteSettings({});
  }
  void TearDown() override { service_test::WriteSettings({}); }

  // The bundle libcurl trusts by default, which SSL_CERT_FILE often names as well.
  static std::string SystemBundle() {
    // A fresh handle reports the path libcurl was built with. The text is copied before the handle
    // is cleaned up. If libcurl has no such path the result is empty, and ScopedEnv then unsets
    // SSL_CERT_FILE.
    CURL* handle = curl_easy_init();
    const char* file = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CAINFO, &file);
    std::string path = file ? file : "";
    curl_easy_cleanup(handle);
    return path;
  }

  // Returns the request's own result, or -1 if the request could not be set up and -2 if a 200
  // came with the wrong body, so neither passes for a trusted transfer. The query carries "secret"
  // for the case that searches the log for it.
  int Get() {
    HttpRequest request;
    if (!request.Init()) return -1;
    std::string response;
    int result = request.Get(_server.BaseUrl() + "/hello?key=secret", response);
    return result == 200 && response != "hello" ? -2 : result;
  }

  // Declared before _server, which is given its address: members are built in this order and
  // destroyed in reverse, so the authority outlives the server.
  SelfSignedCert _authority{nullptr, "Loopback Company Authority"};
  SelfSignedCert _other{nullptr, "Loopback Other Authority"};
  LoopbackServer _server{[](const RecordedRequest&) { return Reply::Status(200, "hello"); },
                         {.tls = true, .issuer = &_authority}};
  TempFolder _folder;
};

// The sources add up: one good source is enough, even beside a bundle that names another authority
// or only the system's. In SSL_CERT_DIR a missing first folder, "/nowhere", does not stop the
// search of the next one. The last row repeats the first after several successes, to show that
// trust does not outlast its setting.
TEST_F(TlsTrustTest, ExtraAuthoritiesComeFromTheSettingOrTheEnvironment) {
  const struct {
    const char* name;
    std::string bundle;    // the "ca_bundle" setting
    std::string certFile;  // SSL_CERT_FILE
    std::string certDir;   // SSL_CERT_DIR
    int expected;
  } cases[] = {
      {"system store only", "", "", "", kHttpOtherError},
      {"setting names the authority", _folder.Utf8("company.pem"), "", "", 200},
      {"SSL_CERT_FILE names the authority", "", _folder.Utf8("company.pem"), "", 200},
      {"setting names another authority", _folder.Utf8("other.pem"), "", "", kHttpOtherError},
      {"SSL_CERT_FILE names another authority", "", _folder.Utf8("other.pem"), "", kHttpOtherError},
      {"either source is enough", _folder.Utf8("other.pem"), _folder.Utf8("company.pem"), "", 200},
      {"missing bundle", _folder.Utf8("missing.pem"), "", "", kHttpOtherError},
      {"bundle without certificates", _folder.Utf8("garbage.pem"), "", "", kHttpOtherError},
      {"a folder that holds no hashed names", "", "", _folder.str(), kHttpOtherError},
      {"SSL_CERT_DIR holds the authority", "", "", "/nowhere:" + _folder.Utf8("hashed"), 200},
      {"SSL_CERT_FILE names the system bundle", "", SystemBundle(), "", kHttpOtherError},
      {"setting beside SSL_CERT_FILE naming the system bundle", _folder.Utf8("company.pem"),
       SystemBundle(), "", 200},
      {"trust ends with the setting", "", "", "", kHttpOtherError},
  };
  for (const auto& c : cases) {
    service_test::WriteSettings({{"ca_bundle", c.bundle}});
    // Both variables are set in each round, empty ones being removed, so values from the machine
    // running the tests cannot change a result.
    ScopedEnv file("SSL_CERT_FILE", c.certFile);
    ScopedEnv dir("SSL_CERT_DIR", c.certDir);
    EXPECT_EQ(Get(), c.expected) << c.name;
  }
}

// HttpRequest, HttpDownload and RequestServerApi go to the same server in turn. None of them is
// handed the bundle, so each has to find it through the setting.
TEST_F(TlsTrustTest, EveryRequestClassTrustsTheSetting) {
  service_test::WriteSettings({{"ca_bundle", _folder.Utf8("company.pem")}});
  EXPECT_EQ(Get(), 200);

  HttpDownload download;
  EXPECT_TRUE(
      download.DownloadFile(nullptr, _server.BaseUrl() + "/file", _folder.Utf8("file"), nullptr));
  EXPECT_EQ(net_test::ReadBytes(_folder.path() / "file"), "hello");

  Json::Value reply;
  // The reply is not the service's JSON, but it arrived: the transfer itself was trusted.
  EXPECT_EQ(RequestServerApi("web01", "", service_test::kProduct, "", service_test::kDevice,
                             _server.BaseUrl() + "/api", {{"a", "1"}}, reply, 10),
            kServiceNotJson);
}

TEST_F(TlsTrustTest, UntrustedCertificateIsLoggedApartFromOtherFailures) {
  LogCapture log;
  EXPECT_EQ(Get(), kHttpOtherError);
  HttpDownload download;
  EXPECT_FALSE(
      download.DownloadFile(nullptr, _server.BaseUrl() + "/file", _folder.Utf8("file"), nullptr));
  // Nothing listens on this port, so the request fails before any certificate is seen.
  const std::string down = "https://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort());
  HttpRequest request;
  ASSERT_TRUE(request.Init());
  std::string response;
  EXPECT_EQ(request.Get(down + "/", response), kHttpConnectFailed);

  const std::wstring origin = platform::Utf8ToWideString(_server.BaseUrl());
  EXPECT_EQ(log.Count(L"HttpRequest: the certificate of " + origin + L" is not trusted"), 1);
  EXPECT_EQ(log.Count(L"HttpDownload: the certificate of " + origin + L" is not trusted"), 1);
  // One line from the request and one from the download; a third would have to come from the
  // refused connection.
  EXPECT_EQ(log.Count(L"is not trusted"), 2) << "a server that is down is not a trust problem";
  EXPECT_EQ(log.Count(L"secret"), 0) << "the query stays out of the log";
  // The untrusted request and the refused one both write this line; the download does not add to
  // it.
  EXPECT_EQ(log.Count(L"HttpRequest DoRequest Fail:"), 2);
}

TEST_F(TlsTrustTest, UnreadableBundleIsLoggedOnceAndTheSystemStoreStillWorks) {
  LogCapture log;
  service_test::WriteSettings({{"ca_bundle", _folder.Utf8("nowhere.pem")}});
  // Three requests meet the same missing file, yet its name may appear in the log only once.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get(), kHttpOtherError);
  EXPECT_EQ(log.Count(L"nowhere.pem"), 1);

  // Written later, the file counts from the next request.
  _folder.Write("nowhere.pem", _authority.CertificatePem());
  // The setting has not been touched since the failures, so only the new content of the file can
  // turn the result into 200.
  EXPECT_EQ(Get(), 200);
}

// The trust of a request follows what the bundle file holds now, not what it held when the
// setting was last asked; the kept connection made under the old trust is not used either.
TEST_F(TlsTrustTest, BundleRewrittenInPlaceCountsFromTheNextRequest) {
  service_test::WriteSettings({{"ca_bundle", _folder.Utf8("bundle.pem")}});
  const struct {
    // Line breaks after the PEM block change the size of the file but not the certificates in it.
    std::string pem;
    int expected;
  } steps[] = {
      {_other.CertificatePem(), kHttpOtherError},
      // One more byte: a rewrite within one tick of the file-system clock still looks different.
      {_authority.CertificatePem() + "\n", 200},
      {_authority.CertificatePem() + "\n", 200},
      {_other.CertificatePem() + "\n\n", kHttpOtherError},
      {_authority.CertificatePem() + "\n\n\n", 200},
  };
  for (const auto& step : steps) {
    _folder.Write("bundle.pem", step.pem);
    // The second 200 in a row leaves the trust unchanged. The step after it must fail, although a
    // connection kept from that success could still have answered.
    EXPECT_EQ(Get(), step.expected) << step.pem.size();
  }
}

// The origin is what the log lines above show, so user name, password, path, query and fragment
// are all cut off, while a port that is written out stays. An empty URL gives an empty origin.
TEST(OriginOfUrlTest, KeepsSchemeHostAndPortOnly) {
  const struct {
    const char* url;
    const char* origin;
  } cases[] = {
      {"https://h.example:8443/p/q?token=1", "https://h.example:8443"},
      {"https://user:pw@h.example/x", "https://h.example"},
      {"http://h.example?x=1", "http://h.example"},
      {"https://h.example#frag", "https://h.example"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(OriginOfUrl(c.url), c.origin) << c.url;
}

}  // namespace
