/*
 * Compares AppendLogText, a quick formatter for wide printf formats, with the C library's
 * vswprintf. The formatter may decline a format by returning false, so the macro compares texts
 * only when it accepted, and a flag says where declining counts as a failure. Separate tests pin
 * down formats that have to be declined and the early stop at a length limit.
 */
#include "base/LogTextFormat.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Outcome {
  bool handled = false;
  std::wstring text;
};

// The limit of 1 << 20 characters is far above any text formatted here, so it does not shorten a
// result that is compared.
Outcome Quick(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  Outcome outcome;
  outcome.handled = AppendLogText(outcome.text, 1 << 20, format, args);
  va_end(args);
  return outcome;
}

// vswprintf returns a negative number when the text does not fit in the 65536 characters or cannot
// be converted; the marker text then makes the comparison fail visibly.
std::wstring Reference(const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(1 << 16);
  va_list args;
  va_start(args, format);
  const int written = std::vswprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  return written < 0 ? L"<vswprintf failed>" : std::wstring(buffer.data(), written);
}

// Each case is formatted both ways; `mustHandle` says the quick path may not hand it back.
#define SAME_AS_VSWPRINTF(mustHandle, format, ...)                        \
  do {                                                                    \
    const Outcome quick = Quick(format __VA_OPT__(, ) __VA_ARGS__);       \
    if (mustHandle) {                                                     \
      EXPECT_TRUE(quick.handled) << #format;                              \
    }                                                                     \
    if (quick.handled) {                                                  \
      EXPECT_EQ(quick.text, Reference(format __VA_OPT__(, ) __VA_ARGS__)) \
          << #format " with " #__VA_ARGS__;                               \
    }                                                                     \
  } while (false)

TEST(LogTextFormatTest, PrintsWhatVswprintfPrints) {
  const wchar_t* wide = L"中文 and \U0001F600";
  // What log calls use.
  SAME_AS_VSWPRINTF(true, L"plain text, no conversion");
  SAME_AS_VSWPRINTF(true, L"entry %d of thread %d: %ls", 12345, 7, L"some text");
  SAME_AS_VSWPRINTF(true, L"%ls|%hs|%s", wide, "narrow", "also narrow");
  SAME_AS_VSWPRINTF(true, L"%d %d %d %i", 0, -1, INT32_MIN, INT32_MAX);
  SAME_AS_VSWPRINTF(true, L"%u %x %X %lld %llu", 4000000000u, 0xbeefu, 0xBEEFu, INT64_MIN,
                    UINT64_MAX);
  SAME_AS_VSWPRINTF(true, L"%zu %ld %lu %jd %td", std::size_t{42}, -7L, 7UL, intmax_t{-9},
                    ptrdiff_t{-3});
  // The arguments arrive as int and have to be narrowed first: 200 prints as -56, 300 as 44, 70000
  // as 4464 twice, and -1 as ff.
  SAME_AS_VSWPRINTF(true, L"%hhd %hhu %hd %hu %hhx", 200, 300, 70000, 70000, -1);
  SAME_AS_VSWPRINTF(true, L"100%% done, %c%lc", 'A', static_cast<wint_t>(L'中'));
  // A minus flag overrides the zero flag, zeros go after the sign ("-0042"), and a width of 2 does
  // not cut 12345.
  SAME_AS_VSWPRINTF(true, L"[%5d][%-5d][%05d][%05d][%-05d][%2d]", 42, 42, 42, -42, -42, 12345);
  SAME_AS_VSWPRINTF(true, L"[%8x][%08X][%-8u]", 0xabcu, 0xABCu, 9u);
  // A negative width taken from the arguments means left-justified, so -6 with 3 gives "3" and
  // five spaces.
  SAME_AS_VSWPRINTF(true, L"[%*d][%-*d][%*d]", 6, 1, 6, 2, -6, 3);
  SAME_AS_VSWPRINTF(true, L"[%10ls][%-10ls][%.3ls][%*.*ls]", L"abc", L"abc", L"abcdef", 6, 2,
                    L"xyz");
  // A negative precision counts as none given, so "all" is printed whole.
  SAME_AS_VSWPRINTF(true, L"[%10s][%-4hs][%.2s][%.*s]", "abc", "ab", "abcdef", -1, "all");
  SAME_AS_VSWPRINTF(true, L"[%3c][%-3lc]", 'x', static_cast<wint_t>(L'y'));
  // Through the narrow printf.
  SAME_AS_VSWPRINTF(true, L"%0.1f %f %.3e %g %G %a", 1.25, -0.0, 12345.678, 1e-10, 1e300, 0.5);
  SAME_AS_VSWPRINTF(true, L"%Lf %10.2Lf", 3.5L, -2.25L);
  SAME_AS_VSWPRINTF(true, L"%p %p %20p", static_cast<void*>(nullptr),
                    reinterpret_cast<void*>(0x1234), reinterpret_cast<void*>(0xabc));
  // Precision 0 with the value 0 prints no digits at all, and the plus flag has no effect on an
  // unsigned value, which gives "007".
  SAME_AS_VSWPRINTF(true, L"[%+d][% d][%#x][%#o][%o][%.5d][%8.3d][%.0d][%+.3u]", 5, 5, 255u, 8u, 8u,
                    42, -42, 0, 7u);
  SAME_AS_VSWPRINTF(true, L"[%-+6lld][%#llX][%.12zu]", 3LL, 0xffULL, std::size_t{5});
  // Left to vswprintf when the quick path cannot be sure; if taken, it must agree.
  SAME_AS_VSWPRINTF(false, L"%hs", "caf\xc3\xa9");
  SAME_AS_VSWPRINTF(false, L"%2$d %1$d", 1, 2);
  SAME_AS_VSWPRINTF(false, L"%ls", static_cast<const wchar_t*>(nullptr));
  SAME_AS_VSWPRINTF(false, L"%05ls", L"ab");
  SAME_AS_VSWPRINTF(false, L"%c", 0xe9);
  SAME_AS_VSWPRINTF(false, L"%'d", 1234567);
}

TEST(LogTextFormatTest, WhatItCannotPrintIsHandedBack) {
  int count = 0;
  const wchar_t* cases[] = {L"%n", L"%k", L"%", L"%1$d", L"%*1$d"};
  for (const wchar_t* format : cases) {
    EXPECT_FALSE(Quick(format, &count, 1).handled) << format;
  }
  EXPECT_FALSE(Quick(L"%hs", "caf\xc3\xa9").handled);
  // The width is well below the 1 << 20 characters Quick allows, so the length limit does not
  // account for the refusal.
  EXPECT_FALSE(Quick(L"%99999d", 1).handled);
}

TEST(LogTextFormatTest, StopsOnceTheTextIsLongerThanAsked) {
  std::wstring out;
  const std::wstring big(100, L'x');
  auto run = [&](const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const bool handled = AppendLogText(out, 150, format, args);
    va_end(args);
    return handled;
  };
  // The whole text would have 400 characters. Stopping early still counts as handled, and any
  // length from 151 to 399 passes; ending after the second string, for example, gives 200.
  EXPECT_TRUE(run(L"%ls%ls%ls%ls", big.c_str(), big.c_str(), big.c_str(), big.c_str()));
  EXPECT_GT(out.size(), 150u);
  EXPECT_LT(out.size(), 400u);
}

}  // namespace
