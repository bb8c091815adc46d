/*
 * Decrypts in one pass through OpenSSL's EVP interface into a local buffer, checks and strips the
 * padding by hand, and hands the text over only once every check has passed.
 */
#include "base/AesCipher.h"

#include <openssl/evp.h>

#include <memory>

bool AesCbcDecrypt(const std::string& key, const std::string& data, const std::string& iv,
                   std::string& output) {
  if (key.size() != 32 || iv.size() != 16) return false;
  if (data.size() % 16 != 0) return false;
  // Has to return here: the padding check further down reads plain.back(), which an empty string
  // does not have.
  if (data.empty()) {
    output.clear();
    return true;
  }
  struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
  };
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v) != 1) return false;
  // Turns OpenSSL's own padding handling off, so the final call leaves the padding bytes in plain
  // for the check below.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string plain(data.size(), '\0');
  int len = 0;
  int tail = 0;
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  if (EVP_DecryptUpdate(ctx.get(), out, &len, reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) != 1) {
    return false;
  }
  plain.resize(static_cast<std::size_t>(len + tail));
  // A wrong key or a damaged file shows up here: anything but whole, consistent padding would
  // hand scrambled words on as if they were the list.
  const auto pad = static_cast<unsigned char>(plain.back());
  if (pad < 1 || pad > 16 || pad > plain.size()) return false;
  for (std::size_t i = plain.size() - pad; i < plain.size(); ++i) {
    if (static_cast<unsigned char>(plain[i]) != pad) return false;
  }
  // Of 32 bytes ending in five bytes of value 5, 27 remain; a last block of sixteen 16s is dropped
  // whole.
  plain.resize(plain.size() - pad);
  output = std::move(plain);
  return true;
}
