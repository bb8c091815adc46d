#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace standin {

// A throw-away TLS identity for 127.0.0.1 made when a test starts: an EC key and a certificate
// valid for the address 127.0.0.1 and the name localhost, signed by itself or, given an issuer,
// by that one (a certificate authority made in the test, as a company runs its own). No client
// trusts either unless told to, which is the point of the verification tests.
class SelfSignedCert {
 public:
  explicit SelfSignedCert(const SelfSignedCert* issuer = nullptr,
                          const std::string& commonName = "127.0.0.1");
  ~SelfSignedCert();
  SelfSignedCert(const SelfSignedCert&) = delete;
  SelfSignedCert& operator=(const SelfSignedCert&) = delete;

  // Null when OpenSSL could not make the key or the certificate.
  SSL_CTX* ServerContext() const { return _ctx; }
  // The certificate as PEM text, for a client told to trust it.
  const std::string& CertificatePem() const { return _pem; }

 private:
  EVP_PKEY* _key = nullptr;
  X509* _cert = nullptr;
  SSL_CTX* _ctx = nullptr;
  std::string _pem;
};

}  // namespace standin
