#pragma once

#include <string>

typedef struct ssl_ctx_st SSL_CTX;

namespace standin {

// A throw-away TLS identity for 127.0.0.1 made when a test starts: an EC key and a certificate
// signed by itself, valid for the address 127.0.0.1 and the name localhost. No client trusts
// it unless told to, which is the point of the verification tests.
class SelfSignedCert {
 public:
  SelfSignedCert();
  ~SelfSignedCert();
  SelfSignedCert(const SelfSignedCert&) = delete;
  SelfSignedCert& operator=(const SelfSignedCert&) = delete;

  // Null when OpenSSL could not make the key or the certificate.
  SSL_CTX* ServerContext() const { return _ctx; }
  // The certificate as PEM text, for a client told to trust it.
  const std::string& CertificatePem() const { return _pem; }

 private:
  SSL_CTX* _ctx = nullptr;
  std::string _pem;
};

}  // namespace standin
