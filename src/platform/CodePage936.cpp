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
constexpr wchar_t kByteFF = 0xF8F5;  // Windows' private-use code point for the single byte 0xFF

bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool IsTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
bool IsPrivateUse(wchar_t c) { return c >= 0xE000 && c <= 0xF8FF; }

// Pairs glibc's table refuses where Windows keeps its older private-use code points although
// GB18030-2005 has standard characters for them (the euro sign among them at A2E3). Each run
// is consecutive pairs (trail bytes skipping 0x7F) to consecutive code points.
struct PrivateUseRun {
  uint16_t firstPair;
  uint16_t count;
  wchar_t firstCodePoint;
};
constexpr PrivateUseRun kPrivateUseRuns[] = {
    {0xA2E3, 1, 0xE76C}, {0xA6D9, 7, 0xE78D}, {0xA6EC, 2, 0xE794},  {0xA6F3, 1, 0xE796},
    {0xA8BC, 1, 0xE7C7}, {0xA8BF, 1, 0xE7C8}, {0xA989, 13, 0xE7E7}, {0xFE50, 80, 0xE815},
};

uint16_t NextPair(uint16_t pair) { return (pair & 0xFF) == 0x7E ? pair + 2 : pair + 1; }

wchar_t PrivateUseOfPair(uint16_t pair) {
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    uint16_t p = run.firstPair;
    for (uint16_t i = 0; i < run.count; ++i, p = NextPair(p)) {
      if (p == pair) return static_cast<wchar_t>(run.firstCodePoint + i);
    }
  }
  return 0;
}

uint16_t PairOfPrivateUse(wchar_t c) {
  for (const PrivateUseRun& run : kPrivateUseRuns) {
    if (c < run.firstCodePoint || c >= run.firstCodePoint + run.count) continue;
    uint16_t p = run.firstPair;
    for (wchar_t i = run.firstCodePoint; i < c; ++i) p = NextPair(p);
    return p;
  }
  return 0;
}

// A sequence glibc's table refuses. Returns the number of bytes taken.
std::size_t DecodeRefused(const char* p, std::size_t left, wchar_t& out) {
  const auto b0 = static_cast<unsigned char>(p[0]);
  if (b0 == 0x80) {
    out = kEuro;
    return 1;
  }
  if (b0 == 0xFF) {
    out = kByteFF;
    return 1;
  }
  if (IsLead(b0) && left >= 2 && IsTrail(static_cast<unsigned char>(p[1]))) {
    const auto pair = static_cast<uint16_t>(b0 << 8 | static_cast<unsigned char>(p[1]));
    out = PrivateUseOfPair(pair);
    if (out != 0) return 2;
    // The user-defined area: GB18030 gives the same private-use code points as Windows. Any
    // other answer from it is a character Windows' code page does not have.
    char bytes[2] = {p[0], p[1]};
    char* src = bytes;
    std::size_t srcLeft = 2;
    wchar_t w = 0;
    char* dst = reinterpret_cast<char*>(&w);
    std::size_t dstLeft = sizeof(w);
    auto& gb = Gb18030Decoder();
    const bool decoded = gb.Valid() && gb.Convert(src, srcLeft, dst, dstLeft) && dstLeft == 0;
    out = decoded && IsPrivateUse(w) ? w : L'?';
    return 2;
  }
  out = L'?';
  return 1;
}

// A character glibc's table lacks: the exact inverse of DecodeRefused. Only private-use code
// points have bytes here; a standard character that only GB18030 can encode becomes '?'.
std::string EncodeRefused(wchar_t c) {
  if (c == kEuro) return "\x80";
  if (c == kByteFF) return "\xFF";
  if (const uint16_t pair = PairOfPrivateUse(c)) {
    return {static_cast<char>(pair >> 8), static_cast<char>(pair & 0xFF)};
  }
  if (!IsPrivateUse(c)) return "?";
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
