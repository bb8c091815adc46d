// Each pair runs ours and the reference on the same input in the same run; compare the
// bytes_per_second columns. Goals: conversions at least as fast as iconv, Base64 and MD5
// within 1.2x of OpenSSL.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <openssl/evp.h>

#include <map>
#include <random>
#include <string>

#include "base/Base64.h"
#include "base/Encoding.h"
#include "base/Md5.h"
#include "platform/Unicode.h"

namespace {

// Chinese text with ASCII punctuation and digits, as the program's texts are.
const std::wstring& WideText(std::size_t bytesOfUtf8) {
  // The cache is keyed by the requested size and lives as long as the process. std::map never
  // moves its elements, so a returned reference stays valid when other sizes are added later.
  static std::map<std::size_t, std::wstring> cache;
  auto& text = cache[bytesOfUtf8];
  if (text.empty()) {
    // The fixed seed gives the same text in every run, so figures from different runs compare.
    std::mt19937 rng(1);
    std::size_t utf8 = 0;
    // The last character may overshoot the request: with one byte left to fill, a three-byte
    // character ends two bytes over. The benchmarks therefore count in.size(), not the requested
    // size.
    while (utf8 < bytesOfUtf8) {
      if (rng() % 4 == 0) {
        text += static_cast<wchar_t>(L'a' + rng() % 26);
        utf8 += 1;
      } else {
        // The range is 0x4E00 to 0x9DFF: three bytes each in UTF-8, one unit in UTF-16 and two
        // bytes in GBK. All of it exists in CP936, so no conversion meets a character it can't
        // represent.
        text += static_cast<wchar_t>(0x4E00 + rng() % 0x5000);
        utf8 += 3;
      }
    }
  }
  return text;
}

// Made from the same wide text as the UTF-16 and GBK inputs, so for one size every conversion
// works on the same characters.
const std::string& Utf8Text(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto& text = cache[size];
  if (text.empty()) text = WideToUtf8(WideText(size));
  return text;
}

const std::string& Utf16Text(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto& text = cache[size];
  if (text.empty()) text = platform::WideToUtf16LeBytes(WideText(size));
  return text;
}

const std::string& GbkText(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto& text = cache[size];
  if (text.empty()) text = WideToGbk(WideText(size));
  return text;
}

// Random bytes rather than text, since Base64 and MD5 take any byte values; each byte is the low
// eight bits of one draw.
const std::string& RandomBytes(std::size_t size) {
  static std::map<std::size_t, std::string> cache;
  auto& bytes = cache[size];
  if (bytes.empty()) {
    bytes.resize(size);
    std::mt19937 rng(2);
    for (auto& b : bytes) b = static_cast<char>(rng());
  }
  return bytes;
}

// A plain iconv conversion of a whole buffer into a buffer sized for the worst case.
std::string IconvAll(const char* to, const char* from, const std::string& in, std::size_t out) {
  iconv_t cd = iconv_open(to, from);
  // Allocating and filling the buffer happens on every call, so it is part of the time measured
  // for iconv.
  std::string result(out, '\0');
  // The cast only satisfies iconv's signature; iconv moves the pointer and doesn't write to the
  // input.
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = result.data();
  std::size_t dstLeft = result.size();
  // One call must take the whole input, so out has to cover the worst case: with too little room
  // iconv stops early and the tail is lost.
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // dstLeft is the room left unused. With 16 bytes of room and two 4-byte characters written, 8
  // remain and the result shrinks to 8.
  result.resize(result.size() - dstLeft);
  return result;
}

std::string WideBytes(const std::wstring& w) {
  return std::string(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(wchar_t));
}

void Sizes(benchmark::internal::Benchmark* b) {
  // 1 MiB and 64 MiB, read back through state.range(0). For the text inputs this is the UTF-8
  // size, whatever encoding the benchmark reads.
  b->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond);
}

void BM_Utf8ToWide_Ours(benchmark::State& state) {
  const auto& in = Utf8Text(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToWide(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Utf8ToWide_Iconv(benchmark::State& state) {
  const auto& in = Utf8Text(state.range(0));
  // The worst case is pure ASCII, where each input byte becomes a whole wchar_t.
  for (auto _ : state)
    benchmark::DoNotOptimize(IconvAll("WCHAR_T", "UTF-8", in, in.size() * sizeof(wchar_t)));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_WideToUtf8_Ours(benchmark::State& state) {
  const auto& in = WideText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WideToUtf8(in));
  // Counted in bytes, not characters, to match the iconv side, whose input is already a byte
  // string.
  state.SetBytesProcessed(state.iterations() * in.size() * sizeof(wchar_t));
}
void BM_WideToUtf8_Iconv(benchmark::State& state) {
  // The copy into bytes is made before the loop, so it isn't timed.
  const std::string in = WideBytes(WideText(state.range(0)));
  // A 4-byte wchar_t needs at most four bytes in UTF-8, so the input size is enough.
  for (auto _ : state) benchmark::DoNotOptimize(IconvAll("UTF-8", "WCHAR_T", in, in.size()));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Utf16ToWide_Ours(benchmark::State& state) {
  const auto& in = Utf16Text(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(platform::Utf16LeBytesToWide(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Utf16ToWide_Iconv(benchmark::State& state) {
  const auto& in = Utf16Text(state.range(0));
  // Each two-byte unit gives at most one 4-byte wchar_t, hence twice the input.
  for (auto _ : state) benchmark::DoNotOptimize(IconvAll("WCHAR_T", "UTF-16LE", in, in.size() * 2));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_WideToUtf16_Ours(benchmark::State& state) {
  const auto& in = WideText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(platform::WideToUtf16LeBytes(in));
  state.SetBytesProcessed(state.iterations() * in.size() * sizeof(wchar_t));
}
void BM_WideToUtf16_Iconv(benchmark::State& state) {
  const std::string in = WideBytes(WideText(state.range(0)));
  // Naming the byte order keeps iconv from writing a byte order mark. A surrogate pair takes four
  // bytes, no more than the wchar_t it comes from.
  for (auto _ : state) benchmark::DoNotOptimize(IconvAll("UTF-16LE", "WCHAR_T", in, in.size()));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_GbkToWide_Ours(benchmark::State& state) {
  const auto& in = GbkText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GbkToWide(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_GbkToWide_Iconv(benchmark::State& state) {
  const auto& in = GbkText(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(IconvAll("WCHAR_T", "CP936", in, in.size() * sizeof(wchar_t)));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_WideToGbk_Ours(benchmark::State& state) {
  const auto& in = WideText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WideToGbk(in));
  state.SetBytesProcessed(state.iterations() * in.size() * sizeof(wchar_t));
}
void BM_WideToGbk_Iconv(benchmark::State& state) {
  const std::string in = WideBytes(WideText(state.range(0)));
  // CP936 uses at most two bytes per character, half of a 4-byte wchar_t.
  for (auto _ : state) benchmark::DoNotOptimize(IconvAll("CP936", "WCHAR_T", in, in.size() / 2));
  state.SetBytesProcessed(state.iterations() * in.size());
}

void BM_Base64Encode_Ours(benchmark::State& state) {
  const auto& in = RandomBytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(Base64EncodeString(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Base64Encode_OpenSsl(benchmark::State& state) {
  const auto& in = RandomBytes(state.range(0));
  for (auto _ : state) {
    // Every started group of three bytes gives four characters, and EVP_EncodeBlock adds a
    // terminating zero. For 1 MiB that is 349526 groups, 1398104 characters and one more byte.
    std::string out((in.size() + 2) / 3 * 4 + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Base64Decode_Ours(benchmark::State& state) {
  const std::string in = Base64EncodeString(RandomBytes(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Base64Decode(in.data(), in.size(), nullptr));
  // The rate counts encoded characters read, not bytes decoded; the OpenSSL side does the same.
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Base64Decode_OpenSsl(benchmark::State& state) {
  const std::string in = Base64EncodeString(RandomBytes(state.range(0)));
  for (auto _ : state) {
    // EVP_DecodeBlock writes three bytes for every four characters, padding included, so the
    // buffer can be slightly longer than the original data.
    std::string out(in.size() / 4 * 3, '\0');
    EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                    reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Md5_Ours(benchmark::State& state) {
  const auto& in = RandomBytes(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GetStringMd5(in));
  state.SetBytesProcessed(state.iterations() * in.size());
}
void BM_Md5_OpenSsl(benchmark::State& state) {
  const auto& in = RandomBytes(state.range(0));
  for (auto _ : state) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // Sets up, hashes and finishes in one call, so the whole cost of a digest falls inside the
    // loop.
    EVP_Digest(in.data(), in.size(), digest, &size, EVP_md5(), nullptr);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * in.size());
}

}  // namespace

// Both sides of a pair must use the same Sizes, or their rows would not be comparable.
BENCHMARK(BM_Utf8ToWide_Ours)->Apply(Sizes);
BENCHMARK(BM_Utf8ToWide_Iconv)->Apply(Sizes);
BENCHMARK(BM_WideToUtf8_Ours)->Apply(Sizes);
BENCHMARK(BM_WideToUtf8_Iconv)->Apply(Sizes);
BENCHMARK(BM_Utf16ToWide_Ours)->Apply(Sizes);
BENCHMARK(BM_Utf16ToWide_Iconv)->Apply(Sizes);
BENCHMARK(BM_WideToUtf16_Ours)->Apply(Sizes);
BENCHMARK(BM_WideToUtf16_Iconv)->Apply(Sizes);
BENCHMARK(BM_GbkToWide_Ours)->Apply(Sizes);
BENCHMARK(BM_GbkToWide_Iconv)->Apply(Sizes);
BENCHMARK(BM_WideToGbk_Ours)->Apply(Sizes);
BENCHMARK(BM_WideToGbk_Iconv)->Apply(Sizes);
BENCHMARK(BM_Base64Encode_Ours)->Apply(Sizes);
BENCHMARK(BM_Base64Encode_OpenSsl)->Apply(Sizes);
BENCHMARK(BM_Base64Decode_Ours)->Apply(Sizes);
BENCHMARK(BM_Base64Decode_OpenSsl)->Apply(Sizes);
BENCHMARK(BM_Md5_Ours)->Apply(Sizes);
BENCHMARK(BM_Md5_OpenSsl)->Apply(Sizes);
