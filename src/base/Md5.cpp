/*
 * Computes MD5 digests as hexadecimal text through OpenSSL's EVP interface, for data fed in
 * pieces, for a string or for a file. The two free functions drive the class in the one order it
 * allows: construct, update, then finish once. A single flag carries a failure from any step to
 * the end, where it shows as an empty text.
 */
#include "base/Md5.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <new>
#include <vector>

namespace {

// Fetched once for the process: handed EVP_md5(), OpenSSL 3 looks the algorithm up among its
// providers again at every init, which cost more than hashing a short address.
const EVP_MD* Md5Algorithm() {
  static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
  return fetched ? fetched : EVP_md5();
}

}  // namespace

CMD5Checksum::CMD5Checksum() : _ctx(EVP_MD_CTX_new()), _ok(false) {
  _ok = _ctx != nullptr && EVP_DigestInit_ex(_ctx, Md5Algorithm(), nullptr) == 1;
}

CMD5Checksum::~CMD5Checksum() { EVP_MD_CTX_free(_ctx); }

bool CMD5Checksum::Update(const void* data, std::size_t count) {
  // The flag is tested first, so a context that could not be made or initialised is never handed
  // to OpenSSL, and one failed piece spoils the whole digest.
  _ok = _ok && EVP_DigestUpdate(_ctx, data, count) == 1;
  return _ok;
}

std::string CMD5Checksum::Final() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!_ok || EVP_DigestFinal_ex(_ctx, digest, &size) != 1) {
    _ok = false;
    return {};
  }
  // The context is used up: another Final gives an empty text and a later Update returns false.
  _ok = false;
  static const char kHex[] = "0123456789abcdef";
  std::string text(size * 2, '0');
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: byte 0xAF becomes "af", and 16 digest bytes fill 32 characters.
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return text;
}

std::string GetStringMd5(const std::string& bytes) {
  try {
    CMD5Checksum md5;
    if (!md5.Update(bytes.data(), bytes.size())) return {};
    return md5.Final();
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string GetFileMd5(const std::string& utf8Path) {
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  try {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(utf8Path.c_str(), "rb"));
    if (!file) return {};
    constexpr std::size_t kBlock = 0x100000;
    std::vector<unsigned char> buffer(kBlock);
    CMD5Checksum md5;
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, kBlock, file.get());
      if (n > 0 && !md5.Update(buffer.data(), n)) return {};
      // A short read is the end of the file or an error, and ferror below tells which, so a partly
      // read file yields no digest.
      if (n < kBlock) break;
    }
    if (std::ferror(file.get())) return {};
    return md5.Final();
  } catch (const std::bad_alloc&) {
    return {};
  }
}
