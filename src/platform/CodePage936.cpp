#include "platform/CodePage936.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>

namespace platform {
namespace {

// iconv_t keeps shift state and is not safe to share between threads; each thread keeps its
// own descriptors for the life of the thread.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : _cd(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (Valid()) iconv_close(_cd);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool Valid() const { return _cd != reinterpret_cast<iconv_t>(-1); }

  // One call over the input; resets the descriptor first. Leaves the pointers where iconv
  // stopped and returns false with errno set when it stopped early.
  bool Convert(char*& src, std::size_t& srcLeft, char*& dst, std::size_t& dstLeft) {
    iconv(_cd, nullptr, nullptr, nullptr, nullptr);
    return iconv(_cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1);
  }

 private:
  iconv_t _cd;
};

IconvHandle& Decoder() {
  thread_local IconvHandle cd("WCHAR_T", "CP936");
  return cd;
}
IconvHandle& Encoder() {
  thread_local IconvHandle cd("CP936", "WCHAR_T");
  return cd;
}
IconvHandle& Gb18030Decoder() {
  thread_local IconvHandle cd("WCHAR_T", "GB18030");
  return cd;
}
IconvHandle& Gb18030Encoder() {
  thread_local IconvHandle cd("GB18030", "WCHAR_T");
  return cd;
}

constexpr wchar_t kEuro = 0x20AC;

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// A sequence glibc's table refuses. Returns the number of bytes taken.
std::size_t DecodeRefused(const char* p, std::size_t left, wchar_t& out) {
  const auto b0 = static_cast<unsigned char>(p[0]);
  if (b0 == 0x80) {
    out = kEuro;
    return 1;
  }
  if (IsLead(b0) && left >= 2 && IsTrail(static_cast<unsigned char>(p[1]))) {
    char pair[2] = {p[0], p[1]};
    char* src = pair;
    std::size_t srcLeft = 2;
    wchar_t w = 0;
    char* dst = reinterpret_cast<char*>(&w);
    std::size_t dstLeft = sizeof(w);
    auto& gb = Gb18030Decoder();
    out = gb.Valid() && gb.Convert(src, srcLeft, dst, dstLeft) && dstLeft == 0 ? w : L'?';
    return 2;
  }
  out = L'?';
  return 1;
}

// A character glibc's table lacks. The euro sign, the user-defined area and the pairs that
// only the GB18030 table decodes still have a two-byte form, so decoding and encoding agree.
std::string EncodeRefused(wchar_t c) {
  if (c == kEuro) return "\x80";
  wchar_t in = c;
  char* src = reinterpret_cast<char*>(&in);
  std::size_t srcLeft = sizeof(in);
  char buf[8];
  char* dst = buf;
  std::size_t dstLeft = sizeof(buf);
  auto& gb = Gb18030Encoder();
  if (gb.Valid() && gb.Convert(src, srcLeft, dst, dstLeft) && dst - buf == 2 &&
      IsLead(static_cast<unsigned char>(buf[0])) && IsTrail(static_cast<unsigned char>(buf[1]))) {
    return std::string(buf, 2);
  }
  return "?";
}

}  // namespace

std::wstring Cp936ToWide(std::string_view bytes) {
  std::wstring out;
  if (bytes.empty()) return out;
  // Every character takes at least one byte.
  out.resize(bytes.size());
  auto& cd = Decoder();
  char* src = const_cast<char*>(bytes.data());
  std::size_t srcLeft = bytes.size();
  char* dst = reinterpret_cast<char*>(out.data());
  std::size_t dstLeft = out.size() * sizeof(wchar_t);
  while (srcLeft > 0) {
    if (cd.Valid() && cd.Convert(src, srcLeft, dst, dstLeft)) break;
    wchar_t w = 0;
    const std::size_t used = DecodeRefused(src, srcLeft, w);
    *reinterpret_cast<wchar_t*>(dst) = w;
    dst += sizeof(wchar_t);
    dstLeft -= sizeof(wchar_t);
    src += used;
    srcLeft -= used;
  }
  out.resize(out.size() - dstLeft / sizeof(wchar_t));
  return out;
}

std::string WideToCp936(std::wstring_view wide) {
  std::string out;
  if (wide.empty()) return out;
  // Two bytes at most per character.
  out.resize(wide.size() * 2);
  auto& cd = Encoder();
  char* src = reinterpret_cast<char*>(const_cast<wchar_t*>(wide.data()));
  std::size_t srcLeft = wide.size() * sizeof(wchar_t);
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (cd.Valid() && cd.Convert(src, srcLeft, dst, dstLeft)) break;
    const std::string repl = EncodeRefused(*reinterpret_cast<const wchar_t*>(src));
    for (char ch : repl) *dst++ = ch;
    dstLeft -= repl.size();
    src += sizeof(wchar_t);
    srcLeft -= sizeof(wchar_t);
  }
  out.resize(out.size() - dstLeft);
  return out;
}

bool IsValidCp936(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x81) continue;
    if (b == 0xFF || i + 1 >= bytes.size() || !IsTrail(static_cast<unsigned char>(bytes[i + 1])))
      return false;
    ++i;
  }
  return true;
}

}  // namespace platform
