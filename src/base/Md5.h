#pragma once

#include <cstddef>
#include <string>

struct evp_md_ctx_st;

// MD5 over any number of updates; Final gives the digest text (32 lower-case hexadecimal
// digits). One object serves one digest.
class CMD5Checksum {
 public:
  CMD5Checksum();
  virtual ~CMD5Checksum();
  CMD5Checksum(const CMD5Checksum&) = delete;
  CMD5Checksum& operator=(const CMD5Checksum&) = delete;

  bool Update(const void* data, std::size_t count);
  // Empty when the digest could not be computed.
  std::string Final();

 private:
  evp_md_ctx_st* _ctx;
  bool _ok;
};

// The digest text of the bytes; empty on failure.
std::string GetStringMd5(const std::string& bytes);
// The digest text of a file's content (UTF-8 path), streamed in 1 MiB blocks; empty when the
// file cannot be read.
std::string GetFileMd5(const std::string& utf8Path);
