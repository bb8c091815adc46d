/*
 * Checks the conversions between UTF-8, UTF-16 and wide strings, where one wide character holds a
 * whole code point. Well-formed text must survive the way there and back, while malformed input
 * must turn into U+FFFD without taking its neighbours along. The UTF-16 tests also feed the same
 * units as little-endian bytes, big-endian bytes and char16_t text, which must all give one
 * result. Length and prefix are counted in UTF-16 units, so a character outside the BMP counts as
 * two.
 */
#include "platform/Unicode.h"

#include <gtest/gtest.h>

namespace {

using platform::Utf16LeBytesToWide;
using platform::Utf8ToWideString;
using platform::WideToUtf16LeBytes;
using platform::WideToUtf8String;

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::wstring wide;
};

TEST(Unicode, Utf8RoundTripTable) {
  // The row with the embedded nul states its length, because a string built from the bare literal
  // would end at the first zero and hold only "a".
  const Utf8Case cases[] = {
      {"empty", "", L""},
      {"ascii", "abc", L"abc"},
      {"embedded nul", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
      {"two-byte", "\xC3\xBC", L"\u00FC"},
      {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", L"\u4E2D\u6587"},
      {"outside bmp", "\xF0\x9F\x98\x80", L"\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWideString(c.utf8), c.wide) << c.name;
    EXPECT_EQ(WideToUtf8String(c.wide), c.utf8) << c.name;
  }
}

TEST(Unicode, TextOutsideTheBmpNeedsFourBytesEach) {
  // Sized-for-BMP output buffers must grow for such text, whatever the mix.
  for (const std::wstring unit : {L"\U0001F600", L"a\U0001F600", L"\u4E2D\U00020000x"}) {
    std::wstring text;
    for (int i = 0; i < 1000; ++i) text += unit;
    // The first unit makes 4000 bytes out of 1000 wide characters, more than the three bytes per
    // character that BMP text can need.
    const std::string utf8 = WideToUtf8String(text);
    EXPECT_EQ(Utf8ToWideString(utf8), text);
    EXPECT_EQ(Utf16LeBytesToWide(WideToUtf16LeBytes(text)), text);
  }
  EXPECT_EQ(WideToUtf8String(std::wstring(3, static_cast<wchar_t>(0x1F600))).size(), 12u);
}

TEST(Unicode, MalformedUtf8BecomesReplacementCharacter) {
  // Each byte that fits no valid sequence gets a U+FFFD of its own: the truncated E4 B8 gives two
  // and the encoded surrogate ED A0 80 gives three, not one for the whole fragment.
  const struct {
    const char* name;
    std::string bytes;
    std::wstring wide;
  } cases[] = {
      {"lone continuation", "a\x80z", L"a\uFFFDz"},
      {"truncated at end", "a\xE4\xB8", L"a\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", L"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWideString(c.bytes), c.wide) << c.name;
    EXPECT_FALSE(platform::IsValidUtf8(c.bytes)) << c.name;
  }
  EXPECT_TRUE(platform::IsValidUtf8("\xE4\xB8\xAD ok"));
}

TEST(Unicode, Utf16FileBytesKeepSurrogatePairsAndByteOrder) {
  const std::wstring text = L"A\u4E2D\U0001F600";
  const std::string le = WideToUtf16LeBytes(text);
  // U+1F600 becomes the pair D83D DE00, stored low byte first as 3D D8 00 DE. The explicit length
  // 8 keeps the zero bytes in the expected string.
  EXPECT_EQ(le, std::string("A\0\x2D\x4E\x3D\xD8\x00\xDE", 8));
  EXPECT_EQ(Utf16LeBytesToWide(le), text);

  std::string be;
  for (std::size_t i = 0; i < le.size(); i += 2) {
    be += le[i + 1];
    be += le[i];
  }
  EXPECT_EQ(platform::Utf16BeBytesToWide(be), text);
}

TEST(Unicode, BrokenUtf16IsRepairedNotDropped) {
  // A lone high surrogate, then an odd trailing byte that cannot form a unit.
  EXPECT_EQ(Utf16LeBytesToWide(std::string("\x3D\xD8"
                                           "A\0"
                                           "x",
                                           5)),
            L"\uFFFDA");
  EXPECT_EQ(platform::Utf16ToWide(u"\xDC00"), L"\uFFFD");
}

TEST(Unicode, Utf16SurrogatesAreFoundWhereverTheyFall) {
  // Long runs are converted in blocks: a pair or a lone half at any offset, also across a
  // block's edge, and the units just outside the surrogate range must come out exactly.
  const std::u16string filler = u"a\u4E2D\uD7FF\uE000\uFFFF\u0100\u00FF\u7FFF";
  struct Insert {
    const char* name;
    std::u16string units;
    std::wstring wide;
  };
  const Insert inserts[] = {
      {"pair", u"\xD83D\xDE00", L"\U0001F600"},
      {"lone high", u"\xD83Dx", L"\uFFFDx"},
      {"lone low", u"\xDE00", L"\uFFFD"},
      {"reversed pair", u"\xDE00\xD83D", L"\uFFFD\uFFFD"},
  };
  for (const Insert& insert : inserts) {
    // A pair inserted at 15 fills units 15 and 16, one at 31 fills units 31 and 32, so the offsets
    // 0 to 39 also split it across the edge of a block of 8, 16 or 32 units.
    for (std::size_t at = 0; at < 40; ++at) {
      std::u16string units;
      std::wstring expected;
      for (std::size_t i = 0; i < 48; ++i) {
        if (i == at) {
          units += insert.units;
          expected += insert.wide;
        }
        // The insert goes in front of this unit and replaces nothing. The high half that ends the
        // reversed pair is therefore followed by an ordinary unit and stays alone.
        units += filler[i % filler.size()];
        // The filler holds no surrogates, so a plain cast gives the right wide character. D7FF and
        // E000 are the values directly below and above the surrogate range.
        expected += static_cast<wchar_t>(filler[i % filler.size()]);
      }
      std::string le;
      std::string be;
      for (char16_t u : units) {
        le += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        be += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
      }
      EXPECT_EQ(Utf16LeBytesToWide(le), expected) << insert.name << " at " << at;
      EXPECT_EQ(platform::Utf16BeBytesToWide(be), expected) << insert.name << " at " << at;
      EXPECT_EQ(platform::Utf16ToWide(units), expected) << insert.name << " at " << at;
    }
  }
  // A high half as the very last unit of a long run has no partner.
  std::u16string tail(31, u'x');
  tail += u'\xD83D';
  EXPECT_EQ(platform::Utf16ToWide(tail), std::wstring(31, L'x') + L"\uFFFD");
}

TEST(Unicode, Utf16LengthCountsPairsAsTwo) {
  EXPECT_EQ(platform::Utf16Length(L""), 0u);
  EXPECT_EQ(platform::Utf16Length(L"ab\u4E2D"), 3u);
  EXPECT_EQ(platform::Utf16Length(L"a\U0001F600"), 3u);
}

// Wide (UTF-32) text and UTF-16 units are cut alike: never between a pair's halves.
TEST(Unicode, APrefixInUtf16UnitsNeverSplitsAPair) {
  // Two units of "a", pair, "b" would end between the pair's halves, so only "a" comes back; three
  // units take the pair whole. Nine is more than the four units there are and gives the full text.
  const struct {
    std::size_t units;
    std::u16string_view prefix;
  } cases[] = {
      {0, u""},
      {1, u"a"},
      {2, u"a"},
      {3, u"a\U0001F600"},
      {4, u"a\U0001F600b"},
      {9, u"a\U0001F600b"},
  };
  const std::u16string_view text = u"a\U0001F600b";
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Utf16Prefix(text, c.units), c.prefix) << c.units;
    EXPECT_EQ(platform::Utf16Prefix(std::wstring_view(L"a\U0001F600b"), c.units),
              platform::Utf16ToWide(std::u16string(c.prefix)))
        << c.units;
  }
  // A lone half is no pair: the cut falls where it was asked for.
  EXPECT_EQ(platform::Utf16Prefix(std::u16string_view(u"a\xDC00"
                                                      u"b"),
                                  2),
            u"a\xDC00");
}

}  // namespace
