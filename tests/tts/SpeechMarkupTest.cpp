/*
 * Checks the functions that turn editor markup such as [break=500] into SSML, and those that pair,
 * strip, shorten and build that markup. Requests go the same way throughout: the text is escaped,
 * then converted with a catalogue that supplies voice types and effect addresses. Tables fix the
 * exact output for known cases, while random text checks the general rules, namely bracket pairing
 * and well-formed XML. The helpers at the top stand in for the catalogue and for the XML reader at
 * the far end.
 */
#include "platform/Unicode.h"
#include "tts/SpeechMarkup.h"

#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Answers from two small maps. An unknown id returns false and leaves the output argument
// untouched, so callers must look at the result before using it.
class FakeCatalog : public ISsmlCatalog {
 public:
  bool FindAnchorType(const std::string& voiceId, int& isType) const override {
    const auto it = anchors.find(voiceId);
    if (it == anchors.end()) return false;
    isType = it->second;
    return true;
  }
  bool FindAudioEffectPath(const std::string& effectId, std::string& path) const override {
    const auto it = effects.find(effectId);
    if (it == effects.end()) return false;
    path = it->second;
    return true;
  }
  // Type 1 leads to the dialect with single quotes, type 0 to the one with double quotes.
  std::map<std::string, int> anchors{{"ms_xiaoxiao", 1}, {"ali_xiaoyun", 0}};
  std::map<std::string, std::string> effects{
      {"7", "https://cdn.example/fx/bell.mp3?sign=a&t='1'"},
      {"8", "https://cdn.example/fx/rain.mp3"},
  };
};

// What a request carries: the text escaped first, then converted.
std::wstring Request(std::wstring text, int anchorType, std::vector<std::string>* ids = nullptr) {
  FakeCatalog catalog;
  std::vector<std::string> local;
  // The order matters: escaping after the conversion would also turn the angle brackets of the new
  // SSML elements into text. It also means that the converter meets "&amp;" where the user typed
  // "&".
  EscapeXmlText(text);
  ConvertMarkupToSsmlForDialect(text, ids ? *ids : local, anchorType, catalog);
  return text;
}

bool IsWellFormed(const std::wstring& body) {
  // The body may be bare text or several elements side by side, but XML needs a single root, so
  // one is put around it.
  QXmlStreamReader reader(QStringLiteral("<speak>") + QString::fromStdWString(body) +
                          QStringLiteral("</speak>"));
  while (!reader.atEnd()) reader.readNext();
  // The loop above also ends at the first error, so only this check tells a complete document from
  // a broken one.
  return !reader.hasError();
}

TEST(SpeechMarkupConvert, EveryTagInBothDialects) {
  struct Case {
    const wchar_t* text;
    const wchar_t* single;
    const wchar_t* dbl;
  };
  // Each row gives the markup and its result in both dialects. For a reading, the tone mark
  // becomes a digit: "zhòng" turns into "zhong 4" in one dialect and "zhong4" in the other. Tags
  // that cannot be converted stay as typed, such as an unknown effect or a reading with no
  // character before it.
  const Case cases[] = {
      {L"a[break=500]b", L"a<break time='500ms'/>b", L"a<break time=\"500ms\"/>b"},
      {L"[break=]", L"<break time='ms'/>", L"<break time=\"ms\"/>"},
      {L"[audio=8]", L"<audio src='https://cdn.example/fx/rain.mp3'/>",
       L"<soundEvent src=\"https://cdn.example/fx/rain.mp3\"/>"},
      // The catalogue's address is escaped for the attribute in both dialects.
      {L"[audio=7]", L"<audio src='https://cdn.example/fx/bell.mp3?sign=a&amp;t=&apos;1&apos;'/>",
       L"<soundEvent src=\"https://cdn.example/fx/bell.mp3?sign=a&amp;t=&apos;1&apos;\"/>"},
      {L"[audio=404]", L"[audio=404]", L"[audio=404]"},
      {L"[number=123]", L"<say-as interpret-as='number_digit'>123</say-as>",
       L"<say-as interpret-as=\"digits\">123</say-as>"},
      {L"[value=-1.5]", L"<say-as interpret-as='cardinal'>-1.5</say-as>",
       L"<say-as interpret-as=\"cardinal\">-1.5</say-as>"},
      {L"[tel=110]", L"<say-as interpret-as='telephone'>110</say-as>",
       L"<say-as interpret-as=\"telephone\">110</say-as>"},
      {L"重[=zhòng]要", L"<phoneme alphabet='sapi' ph='zhong 4'>重</phoneme>要",
       L"<phoneme alphabet=\"py\" ph=\"zhong4\">重</phoneme>要"},
      {L"行[=hang2]", L"<phoneme alphabet='sapi' ph='hang 2'>行</phoneme>",
       L"<phoneme alphabet=\"py\" ph=\"hang2\">行</phoneme>"},
      // A reading without a tone is the neutral tone, never "zhon g".
      {L"的[=de]", L"<phoneme alphabet='sapi' ph='de 5'>的</phoneme>",
       L"<phoneme alphabet=\"py\" ph=\"de5\">的</phoneme>"},
      // A character outside the BMP is taken whole into the phoneme.
      {L"𠀀[=a1]", L"<phoneme alphabet='sapi' ph='a 1'>𠀀</phoneme>",
       L"<phoneme alphabet=\"py\" ph=\"a1\">𠀀</phoneme>"},
      // Escaped, '&' is "&amp;": the reading takes the whole entity, not its ';'.
      {L"&[=and2]", L"<phoneme alphabet='sapi' ph='and 2'>&amp;</phoneme>",
       L"<phoneme alphabet=\"py\" ph=\"and2\">&amp;</phoneme>"},
      {L"[=hao3]开头", L"[=hao3]开头", L"[=hao3]开头"},
      {L"字[=]", L"字[=]", L"字[=]"},
      {L"[foo]x[break", L"[foo]x[break", L"[foo]x[break"},
      {L"[break=500]x[break=500]", L"<break time='500ms'/>x<break time='500ms'/>",
       L"<break time=\"500ms\"/>x<break time=\"500ms\"/>"},
      // Inside an unknown tag the known one is still converted.
      {L"[a[break=5]c]", L"[a<break time='5ms'/>c]", L"[a<break time=\"5ms\"/>c]"},
      // The reading's character is the ']' the number tag already took: it stays as written.
      {L"[number=5][=wu3]", L"<say-as interpret-as='number_digit'>5</say-as>[=wu3]",
       L"<say-as interpret-as=\"digits\">5</say-as>[=wu3]"},
      {L"A&B <c> \"q\" 'x'", L"A&amp;B &lt;c&gt; &quot;q&quot; &apos;x&apos;",
       L"A&amp;B &lt;c&gt; &quot;q&quot; &apos;x&apos;"},
      {L"&lt;", L"&amp;lt;", L"&amp;lt;"},
      // A quote in a value cannot leave the attribute.
      {L"[break=5'/><x a='0]", L"<break time='5&apos;/&gt;&lt;x a=&apos;0ms'/>",
       L"<break time=\"5&apos;/&gt;&lt;x a=&apos;0ms\"/>"},
      {L"{f 1}{a x}[[[", L"{f 1}{a x}[[[", L"{f 1}{a x}[[["},
      {L"", L"", L""},
  };
  for (const Case& c : cases) {
    const std::wstring single = Request(c.text, 1);
    const std::wstring dbl = Request(c.text, 0);
    EXPECT_EQ(single, c.single) << platform::WideToUtf8String(c.text);
    EXPECT_EQ(dbl, c.dbl) << platform::WideToUtf8String(c.text);
    // Checked apart from the exact text, so a mistaken expectation in the table cannot let broken
    // XML through.
    EXPECT_TRUE(IsWellFormed(single)) << platform::WideToUtf8String(single);
    EXPECT_TRUE(IsWellFormed(dbl)) << platform::WideToUtf8String(dbl);
  }
}

TEST(SpeechMarkupConvert, EffectIdsOnceInOrderOfFirstUseKnownOrNot) {
  std::vector<std::string> ids;
  Request(L"[audio=8]a[audio=404][audio=7][audio=8][audio=404]", 1, &ids);
  // The unknown 404 is listed although its tag stays unconverted, and the repeats of 8 and 404 add
  // nothing.
  EXPECT_EQ(ids, (std::vector<std::string>{"8", "404", "7"}));
}

TEST(SpeechMarkupConvert, TheVoiceChoosesTheDialect) {
  FakeCatalog catalog;
  struct Case {
    const wchar_t* voice;
    const wchar_t* expected;
  };
  // A voice missing from the catalogue, or no voice at all, gets the same dialect as type 0.
  const Case cases[] = {{L"ms_xiaoxiao", L"<break time='1ms'/>"},
                        {L"ali_xiaoyun", L"<break time=\"1ms\"/>"},
                        {L"gone", L"<break time=\"1ms\"/>"},
                        {L"", L"<break time=\"1ms\"/>"}};
  for (const Case& c : cases) {
    std::wstring text = L"[break=1]";
    std::vector<std::string> ids;
    ConvertMarkupToSsml(text, ids, c.voice, catalog);
    EXPECT_EQ(text, c.expected) << platform::WideToUtf8String(c.voice);
  }
}

// The pairing as it is described: each opening from the last takes the first free closing.
std::vector<std::pair<std::size_t, std::size_t>> LiteralPairs(const std::wstring& text) {
  // Slow but simple, to compare the real pairing with. In "[a[b]c]" the openings are 0 and 2, the
  // closings 4 and 6: opening 2 goes first and takes 4, then 0 takes 6.
  std::vector<std::size_t> opens;
  std::vector<std::size_t> closes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'[') opens.push_back(i);
    if (text[i] == L']') closes.push_back(i);
  }
  // Filled from the last opening backwards; the map puts the pairs in order of their opening, as
  // PairMarkupBrackets returns them.
  std::map<std::size_t, std::size_t> pairs;
  for (auto o = opens.rbegin(); o != opens.rend(); ++o) {
    for (auto c = closes.begin(); c != closes.end(); ++c) {
      if (*c > *o) {
        pairs[*o] = *c;
        // Each closing serves one opening only. Erasing ends the iterator's validity, so the loop
        // must be left at once.
        closes.erase(c);
        break;
      }
    }
  }
  return {pairs.begin(), pairs.end()};
}

TEST(SpeechMarkupPairs, SameAsTheLiteralPairingOnRandomBrackets) {
  EXPECT_EQ(PairMarkupBrackets(L"[a[b]c]"),
            (std::vector<std::pair<std::size_t, std::size_t>>{{0, 6}, {2, 4}}));
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 rng(26);
  // Four of the six characters are brackets, which makes nested and unmatched ones frequent even
  // in texts of at most 23 characters.
  const std::wstring alphabet = L"[[]]ab";
  for (int round = 0; round < 2000; ++round) {
    std::wstring text(rng() % 24, L' ');
    for (wchar_t& c : text) c = alphabet[rng() % alphabet.size()];
    ASSERT_EQ(PairMarkupBrackets(text), LiteralPairs(text)) << platform::WideToUtf8String(text);
  }
}

TEST(SpeechMarkupConvert, HostileTextStaysWellFormedAndEnds) {
  std::mt19937 rng(7);
  // Many pieces open a tag without closing it. Joined at random with lone brackets, quotes and
  // entities, they give cut off, nested and overlapping tags that nobody would write into a table.
  const std::vector<std::wstring> pieces = {
      L"[",     L"]",       L"[=", L"[break=", L"[audio=7", L"[audio=", L"[number=",
      L"[tel=", L"[value=", L"&",  L"<",       L">",        L"'",       L"\"",
      L"字",    L"𠀀",      L"1",  L"a",       L"{f 1}",    L"&lt;",    L"\r"};
  for (int round = 0; round < 500; ++round) {
    std::wstring text;
    for (int i = 0; i < 30; ++i) text += pieces[rng() % pieces.size()];
    for (int dialect : {0, 1}) {
      const std::wstring body = Request(text, dialect);
      // Only well-formedness is checked, as the exact output of random text is not known
      // beforehand. A conversion that never ended would hang the test here.
      ASSERT_TRUE(IsWellFormed(body)) << platform::WideToUtf8String(text);
    }
  }
}

TEST(SpeechMarkupPlainText, TagsGiveTheirSpokenValue) {
  struct Case {
    const wchar_t* text;
    const wchar_t* plain;
  };
  // Number, value and tel tags leave their content; pauses, effects and readings leave nothing.
  // Here a tag runs from its opening to the next closing bracket, without nesting: in "[a[b]c]"
  // the part "[a[b]" goes and "c]" remains, unlike in PairMarkupBrackets.
  const Case cases[] = {
      {L"[number=123]", L"123"},
      {L"[value=1.5]元[tel=110]", L"1.5元110"},
      {L"[break=500][audio=7]", L""},
      {L"重[=zhong4]要", L"重要"},
      {L"a[b", L"a[b"},
      {L"]x[", L"]x["},
      {L"[a[b]c]", L"c]"},
      {L"𠀀[break=1]𠀀", L"𠀀𠀀"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetMarkupPlainText(c.text), c.plain) << platform::WideToUtf8String(c.text);
  }
}

TEST(SpeechMarkupTruncate, CountsSpokenUnitsAndKeepsTagsWhole) {
  struct Case {
    const wchar_t* text;
    std::size_t count;
    const wchar_t* expected;
  };
  // Pauses and readings cost nothing, so they are kept even right after the limit. A number tag
  // reached before the limit is kept whole: with a count of 2, "a" uses one unit, and
  // [number=12345] still stays although it holds five.
  const Case cases[] = {
      {L"ab[break=5]c", 2, L"ab[break=5]"},
      {L"a[number=12345]b", 2, L"a[number=12345]"},
      {L"abc", 0, L""},
      {L"[break=1]abc", 0, L"[break=1]"},
      {L"abc", 10, L"abc"},
      {L"a[", 5, L"a["},
      {L"重[=zhong4]要", 1, L"重[=zhong4]"},
      // Outside the BMP a character counts two and is never cut in half.
      {L"𠀀b", 1, L"𠀀"},
      {L"𠀀b", 2, L"𠀀"},
      {L"𠀀b", 3, L"𠀀b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TruncateMarkupText(c.text, c.count), c.expected)
        << platform::WideToUtf8String(c.text) << " " << c.count;
  }
}

TEST(SpeechMarkupNested, InnerTagsGoOuterStays) {
  struct Case {
    const wchar_t* text;
    const wchar_t* expected;
  };
  // Everything from the first inner opening to the last inner closing goes, including text between
  // two inner tags: "[a[b]c[d]e]" loses "[b]c[d]" and becomes "[ae]". Brackets without a partner
  // are left alone.
  const Case cases[] = {
      {L"[a[b]c]", L"[ac]"},
      {L"[a[b]c[d]e]", L"[ae]"},
      {L"[[[a]]]", L"[]"},
      {L"[x][y]", L"[x][y]"},
      {L"[", L"["},
      {L"a]b[c", L"a]b[c"},
      {L"x[a[b]c]y[d]", L"x[ac]y[d]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveNestedMarkup(c.text), c.expected) << platform::WideToUtf8String(c.text);
  }
}

TEST(SpeechMarkupEscape, AmpersandsFirst) {
  std::wstring text = L"&lt;a href=\"x\" title='y'>";
  EscapeXmlText(text);
  // The typed "&lt;" must come out as "&amp;lt;" so that it is read back as typed. Were the
  // ampersands replaced last, the "&gt;" made from ">" would be escaped a second time.
  EXPECT_EQ(text, L"&amp;lt;a href=&quot;x&quot; title=&apos;y&apos;&gt;");
  std::wstring plain = L"无需转义";
  EscapeXmlText(plain);
  EXPECT_EQ(plain, L"无需转义");
}

TEST(SpeechMarkupNumber, WhatTheNumberPickerAccepts) {
  struct Case {
    const wchar_t* text;
    bool ok;
  };
  // A sign counts only in first place, and one dot is allowed but not at either end of the text.
  // After a sign the check is looser: "+" alone and "-.5" pass. Full-width digits are refused.
  const Case cases[] = {{L"123", true},    {L"+1", true},    {L"-1.5", true}, {L"+", true},
                        {L"1.2.3", false}, {L".5", false},   {L"5.", false},  {L"1-2", false},
                        {L"", false},      {L"１２", false}, {L"12a", false}, {L"-.5", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsMarkupNumber(c.text), c.ok) << platform::WideToUtf8String(c.text);
  }
  // The first argument is the value the number picker hands back, so these three lines fix what
  // its buttons mean.
  EXPECT_EQ(MakeNumberReadingTag(L"1", L"12"), L"[number=12]");
  EXPECT_EQ(MakeNumberReadingTag(L"2", L"12"), L"[value=12]");
  EXPECT_EQ(MakeNumberReadingTag(L"3", L"12"), L"[tel=12]");
  EXPECT_EQ(MakeBreakTag(L"500"), L"[break=500]");
  EXPECT_EQ(MakeAudioTag(L"7"), L"[audio=7]");
}

}  // namespace
