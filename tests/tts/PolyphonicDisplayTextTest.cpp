/*
 * Checks how text with polyphonic characters is turned into rich-text markup and back. Readings()
 * stands in for the dictionary, and the markup is compared as an exact string, after parsing, and
 * after conversion back to plain text. The last test puts two fixed message texts through the same
 * parser.
 */
#include "duilib/UIRichText.h"
#include "platform/Unicode.h"
#include "tts/PolyphonicDisplayText.h"
#include "tts/TtsMessageTexts.h"

#include <gtest/gtest.h>

namespace {

std::wstring Readings(wchar_t c) {
  if (c == L'重') return L"zhòng,chóng";
  if (c == L'行') return L"xíng,háng";
  if (c == L'a') return L"never";  // letters are never links
  if (c == L'{') return L"brace";  // nor braces
  return L"";
}

TEST(PolyphonicDisplayText, LinksRunsAndExistingReadings) {
  int links = 0;
  // Each link target holds the character with its running number, the reading already chosen, then
  // the candidates. 行 has no chosen reading, so two commas meet in 行2,,xíng,háng. The \r\n pair
  // becomes one {n}.
  const std::wstring display =
      BuildPolyphonicDisplayText(L"a重[=chong2]要\r\n行", &Readings, &links);
  EXPECT_EQ(links, 2);
  EXPECT_EQ(display,
            L"{f 1}{c #171718}a{/c}{/f}"
            L"{a 重1,chong2,zhòng,chóng}{f 1}{c #ff2e2e}重[=chong2]{/f}{/c}{/a}"
            L"{f 1}{c #171718}要{n}{/c}{/f}"
            L"{a 行2,,xíng,háng}{f 1}{c #ff2e2e}行{/f}{/c}{/a}");
  const DuiLib::TRichText parsed = DuiLib::ParseRichText(display, false);
  ASSERT_EQ(parsed.links.size(), 2u);
  EXPECT_EQ(parsed.links[0], L"重1,chong2,zhòng,chóng");
}

TEST(PolyphonicDisplayText, UserTextThatLooksLikeMarkupComesBackAsTyped) {
  const std::wstring hostile[] = {
      L"{a 重}",    L"{f 1}粗{/f}{n}", L"{a 未闭合 重",
      L"}}{{",      L"重[=a}b]后",     L"重[=toolongreading]",
      L"<b>重</b>", L"𠀀重𠀀\r行\n",   L"{c #ff0000}",
      L"",          L"重[=",           L"[=zhong4]",
  };
  for (const std::wstring& text : hostile) {
    const std::wstring display = BuildPolyphonicDisplayText(text, &Readings);
    std::wstring expected = text;
    // Line breaks come back as \r, so \n is mapped in the expectation; all else must match
    // exactly.
    for (auto& c : expected) {
      if (c == L'\n') c = L'\r';
    }
    EXPECT_EQ(PolyphonicDisplayTextToPlain(display), expected) << platform::WideToUtf8String(text);
  }
}

TEST(MessageTexts, FontTagsAreClosedProperly) {
  for (const wchar_t* text : {kEmotionAnchorTipText, kDubbingHelpTipText}) {
    const std::wstring s = text;
    EXPECT_EQ(s.find(L"{f 0>"), std::wstring::npos);
    const DuiLib::TRichText parsed = DuiLib::ParseRichText(s, false);
    ASSERT_FALSE(parsed.runs.empty());
    for (const auto& run : parsed.runs) {
      // A brace or angle bracket left in a run would be a tag the parser did not recognise.
      EXPECT_EQ(run.text.find_first_of(L"{}<>"), std::wstring::npos);
      EXPECT_EQ(run.font, 0);
    }
  }
}

}  // namespace
