/*
 * Makes a P-256 key and a certificate, signs it with its own key or the issuer's, and loads both
 * into a TLS server context. The constructor works on locals and hands key, certificate and
 * context to the members only after the last step that can fail, so an early return leaves all
 * three null.
 */
#include "service/SelfSignedCert.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace standin {
namespace {

struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};

bool AddExtension(X509* issuer, X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace

SelfSignedCert::SelfSignedCert(const SelfSignedCert* issuer, const std::string& commonName) {
  // An issuer that was not fully made has nothing to sign with, so this object stays empty too.
  if (issuer && (!issuer->_key || !issuer->_cert)) return;
  std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
  std::unique_ptr<X509, X509Free> cert(X509_new());
  if (!key || !cert) return;
  // The version field counts from zero: 2 means X.509 v3, which extensions need.
  X509_set_version(cert.get(), 2);
  static int serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  // Starting an hour back lets a peer whose clock runs slightly behind accept it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  X509* signer = issuer ? issuer->_cert : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  // An issued certificate is a server's only; verifiers refuse a CA certificate as a leaf when
  // a chain is built.
  if (!AddExtension(signer, cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExtension(signer, cert.get(), NID_basic_constraints,
                    issuer ? "critical,CA:FALSE" : "critical,CA:TRUE") ||
      X509_sign(cert.get(), issuer ? issuer->_key : key.get(), EVP_sha256()) == 0) {
    return;
  }

  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio || PEM_write_bio_X509(bio.get(), cert.get()) != 1) return;
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // The bytes belong to the BIO and go with it, hence the copy.
  _pem.assign(data, static_cast<std::size_t>(size));

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) return;
  if (SSL_CTX_use_certificate(ctx, cert.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, key.get()) != 1) {
    SSL_CTX_free(ctx);
    return;
  }
  // Lets SSL_write report part of the data as written, which SocketStream::WriteAll counts on.
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  _ctx = ctx;
  // The context holds its own references; these stay here so that this object can sign others.
  _key = key.release();
  _cert = cert.release();
}

SelfSignedCert::~SelfSignedCert() {
  if (_ctx) SSL_CTX_free(_ctx);
  EVP_PKEY_free(_key);
  X509_free(_cert);
}

}  // namespace standin
