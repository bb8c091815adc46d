/*
 * Converts text between UTF-8, UTF-32 wide strings and UTF-16, and measures, cuts and validates
 * it. The UTF-8 reader and the UTF-8 check share one sequence decoder, and the UTF-16 readers
 * share one unit decoder that takes its input through a callable. Decoders size the output for the
 * worst case, write through a moving pointer and shrink at the end, so no step may write more
 * characters than it consumes units. UTF-16 file bytes take a block path when sixteen units in a
 * row hold no surrogate.
 */
#include "platform/Unicode.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Decodes one UTF-8 sequence at bytes[i]; advances i past what it consumed. Returns false
// (and consumes one byte) on a malformed sequence.
bool DecodeUtf8(std::string_view bytes, std::size_t& i, char32_t& out) {
  const auto b0 = static_cast<unsigned char>(bytes[i]);
  if (b0 < 0x80) {
    out = b0;
    ++i;
    return true;
  }
  int extra = 0;
  // The smallest code point that needs this sequence length. Without it overlong forms would pass:
  // C0 80 decodes to 0, which is below 0x80 and is refused.
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1;
    out = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2;
    out = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3;
    out = b0 & 0x07;
    min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // The last continuation byte sits at i + extra and must exist. A sequence cut off by the end of
  // the input fails here before any byte beyond it is read.
  if (i + extra >= bytes.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Just the lead byte is consumed, so the byte that broke the sequence is looked at again as
      // a possible start: E2 41 gives U+FFFD and then 'A'.
      ++i;
      return false;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    out = (out << 6) | (b & 0x3F);
  }
  if (out < min || out > 0x10FFFF || IsSurrogate(out)) {
    ++i;
    return false;
  }
  i += extra + 1;
  return true;
}

// One unit of UTF-16 bytes in the given order.
template <bool kBigEndian>
char16_t UnitAt(const unsigned char* bytes, std::size_t i) {
  return kBigEndian ? static_cast<char16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1])
                    : static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

// Decodes one unit at i (a surrogate pair takes two); returns the units taken.
template <typename Unit>
std::size_t DecodeUnit(std::size_t i, std::size_t count, Unit unit, wchar_t*& dst) {
  const char16_t u = unit(i);
  if (!IsSurrogate(u)) {
    *dst++ = static_cast<wchar_t>(u);
    return 1;
  }
  // Only a high surrogate can open a pair. If no low one follows, one unit is taken and the next
  // is decoded on its own, so a valid character after a lone surrogate survives.
  if (u <= 0xDBFF && i + 1 < count) {
    const char16_t low = unit(i + 1);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      *dst++ = static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      return 2;
    }
  }
  *dst++ = static_cast<wchar_t>(kReplacement);
  return 1;
}

// Widens units [i, i + 16) into dst when none of them is a surrogate; false otherwise.
template <bool kBigEndian>
bool WidenBlockWithoutSurrogates(const unsigned char* in, std::size_t i, wchar_t* dst) {
#if defined(__SSE2__)
  // The stores below write four 32-bit lanes per register, which fits dst only when wchar_t has
  // four bytes.
  static_assert(sizeof(wchar_t) == 4);
  const auto* src = reinterpret_cast<const __m128i*>(in + 2 * i);
  __m128i a = _mm_loadu_si128(src);
  __m128i b = _mm_loadu_si128(src + 1);
  if constexpr (kBigEndian) {
    // Swaps the two bytes of each unit, as the lanes are little-endian.
    a = _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8));
    b = _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8));
  }
  // All surrogates, D800 to DFFF, share their top five bits, so one mask and one compare find both
  // halves of a pair.
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, mask), high),
                                    _mm_cmpeq_epi16(_mm_and_si128(b, mask), high));
  // Nothing has been written to dst yet, so the caller can decode the same block again unit by
  // unit.
  if (_mm_movemask_epi8(hits) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  auto* out = reinterpret_cast<__m128i*>(dst);
  // Interleaving with zero widens each unit to 32 bits, the low four units first, then the high
  // four.
  _mm_storeu_si128(out, _mm_unpacklo_epi16(a, zero));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(a, zero));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(b, zero));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(b, zero));
  return true;
#else
  for (std::size_t k = 0; k < 16; ++k) {
    if ((UnitAt<kBigEndian>(in, i + k) & 0xF800) == 0xD800) return false;
  }
  for (std::size_t k = 0; k < 16; ++k) dst[k] = static_cast<wchar_t>(UnitAt<kBigEndian>(in, i + k));
  return true;
#endif
}

// Most text holds no surrogate at all: blocks without one are widened sixteen units at a
// time; only blocks with a surrogate take the unit-by-unit path.
template <bool kBigEndian>
std::wstring DecodeUtf16Bytes(std::string_view bytes) {
  const std::size_t count = bytes.size() / 2;
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto unit = [in](std::size_t i) { return UnitAt<kBigEndian>(in, i); };
  std::wstring out(count, L'\0');
  wchar_t* dst = out.data();
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  while (i + kBlock <= count) {
    // The sixteen stores fit: dst never runs ahead of i, and i + 16 is within count.
    if (WidenBlockWithoutSurrogates<kBigEndian>(in, i, dst)) {
      dst += kBlock;
      i += kBlock;
      continue;
    }
    // The whole count is passed, not the block's end, so a pair may straddle the boundary. Then i
    // ends one past `end` and the next block starts there.
    for (const std::size_t end = i + kBlock; i < end;) i += DecodeUnit(i, count, unit, dst);
  }
  while (i < count) i += DecodeUnit(i, count, unit, dst);
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

}  // namespace

std::wstring Utf8ToWideString(std::string_view utf8) {
  // Every character takes at least one byte, so the input size bounds the output.
  std::wstring out(utf8.size(), L'\0');
  wchar_t* dst = out.data();
  std::size_t i = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      *dst++ = b;
      ++i;
      continue;
    }
    char32_t c = 0;
    *dst++ = DecodeUtf8(utf8, i, c) ? static_cast<wchar_t>(c) : static_cast<wchar_t>(kReplacement);
  }
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string WideToUtf8String(std::wstring_view wide) {
  // Sized for BMP text (three bytes at most per character); characters outside the BMP,
  // rare in practice, grow the buffer when they need the fourth byte.
  std::string out(wide.size() * 3, '\0');
  std::size_t pos = 0;
  for (std::size_t i = 0; i < wide.size(); ++i) {
    auto c = static_cast<char32_t>(wide[i]);
    if (c < 0x80) {
      out[pos++] = static_cast<char>(c);
      continue;
    }
    // A negative wchar_t becomes a huge value in the cast and is replaced here too.
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c < 0x800) {
      out[pos++] = static_cast<char>(0xC0 | (c >> 6));
      out[pos++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[pos++] = static_cast<char>(0xE0 | (c >> 12));
      out[pos++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[pos++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      // Room for these four bytes plus three for each character still to come, which keeps the
      // unchecked writes in bounds. A lone U+1F600 starts with 3 bytes and needs 4; after enough
      // ASCII the buffer already suffices.
      const std::size_t need = pos + 4 + 3 * (wide.size() - i - 1);
      if (out.size() < need) out.resize(need);
      out[pos++] = static_cast<char>(0xF0 | (c >> 18));
      out[pos++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[pos++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[pos++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out.resize(pos);
  return out;
}

std::u16string WideToUtf16(std::wstring_view wide) {
  std::u16string out;
  out.reserve(wide.size());
  for (wchar_t wc : wide) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper ten bits, 0x3D, give D83D and the lower ten, 0x200, give
      // DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::wstring Utf16ToWide(std::u16string_view utf16) {
  std::wstring out(utf16.size(), L'\0');
  wchar_t* dst = out.data();
  const auto unit = [utf16](std::size_t i) { return utf16[i]; };
  for (std::size_t i = 0; i < utf16.size();) i += DecodeUnit(i, utf16.size(), unit, dst);
  out.resize(static_cast<std::size_t>(dst - out.data()));
  return out;
}

std::string WideToUtf16LeBytes(std::wstring_view wide) {
  std::size_t units = 0;
  for (wchar_t wc : wide) {
    const auto c = static_cast<char32_t>(wc);
    // Must agree with what the second loop writes, since `put` checks no bounds. Values above
    // 0x10FFFF count as one unit because they are written as U+FFFD.
    units += c >= 0x10000 && c <= 0x10FFFF ? 2 : 1;
  }
  std::string out(units * 2, '\0');
  char* dst = out.data();
  auto put = [&dst](char32_t u) {
    *dst++ = static_cast<char>(u & 0xFF);
    *dst++ = static_cast<char>(u >> 8);
  };
  for (wchar_t wc : wide) {
    auto c = static_cast<char32_t>(wc);
    if (c > 0x10FFFF || IsSurrogate(c)) c = kReplacement;
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 + (c >> 10));
      put(0xDC00 + (c & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::wstring Utf16LeBytesToWide(std::string_view bytes) { return DecodeUtf16Bytes<false>(bytes); }

std::wstring Utf16BeBytesToWide(std::string_view bytes) { return DecodeUtf16Bytes<true>(bytes); }

std::size_t Utf16Length(std::wstring_view wide) {
  std::size_t n = 0;
  for (wchar_t c : wide) n += static_cast<char32_t>(c) >= 0x10000 ? 2 : 1;
  return n;
}

std::wstring_view Utf16Prefix(std::wstring_view wide, std::size_t units) {
  std::size_t taken = 0;
  std::size_t used = 0;
  for (wchar_t c : wide) {
    used += static_cast<char32_t>(c) >= 0x10000 ? 2 : 1;
    // With two units allowed, 'a' uses one and U+1F600 would bring the total to three, so just 'a'
    // is kept. The result views the caller's text and must not outlive it.
    if (used > units) break;
    ++taken;
  }
  return wide.substr(0, taken);
}

std::u16string_view Utf16Prefix(std::u16string_view text, std::size_t units) {
  // Beyond this check text[units] exists, so the pair test may look at it.
  if (text.size() <= units) return text;
  // A pair's first half never stays behind on its own: it would be no character at all.
  const bool splitsPair = units > 0 && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF &&
                          text[units] >= 0xDC00 && text[units] <= 0xDFFF;
  return text.substr(0, splitsPair ? units - 1 : units);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  char32_t c = 0;
  while (i < bytes.size()) {
    if (!DecodeUtf8(bytes, i, c)) return false;
  }
  return true;
}

bool IsValidUtf16LeBytes(std::string_view bytes) {
  const std::size_t count = bytes.size() / 2;
  auto unitAt = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                 (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const char16_t u = unitAt(i);
    // The low half of a valid pair is skipped below, so one met here has no partner.
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= count) return false;
      const char16_t low = unitAt(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace platform
