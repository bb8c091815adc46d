#include <gtest/gtest.h>

#include "duilib/UIRichText.h"

using namespace DuiLib;

namespace {

// Runs flattened to "text|font|color|link|newline" for compact expectations.
std::vector<std::wstring> Flatten(const TRichText& t) {
  std::vector<std::wstring> out;
  for (const auto& r : t.runs) {
    wchar_t color[16];
    swprintf(color, 16, L"%08X", r.color);
    out.push_back(r.text + L"|" + std::to_wstring(r.font) + L"|" + color + L"|" +
                  std::to_wstring(r.link) + (r.newline ? L"|n" : L""));
  }
  return out;
}

struct Case {
  const wchar_t* markup;
  bool html;
  std::vector<std::wstring> runs;
};

TEST(RichText, ParsesTagsClosersAndLiterals) {
  const Case cases[] = {
      {L"plain", false, {L"plain|-1|00000000|-1"}},
      {L"{f 1}{c #2c2c2c}bold{/c}{/f} rest",
       false,
       {L"bold|1|FF2C2C2C|-1", L" rest|-1|00000000|-1"}},
      // A colour without "#" is read the same.
      {L"{c 007aff}x{/c}", false, {L"x|-1|FF007AFF|-1"}},
      // ">" closes a tag as "}" does: the font tag does not swallow the colour tag.
      {L"{f 0>{c #007aff}a{/c}{/f}", false, {L"a|0|FF007AFF|-1"}},
      {L"<f 1><c #5e5e5e>t</c></f>", true, {L"t|1|FF5E5E5E|-1"}},
      // Without html, "<" is text.
      {L"a<b>c", false, {L"a<b>c|-1|00000000|-1"}},
      {L"one{n}two", false, {L"one|-1|00000000|-1", L"two|-1|00000000|-1|n"}},
      // An opener without a closer stays text; parsing ends.
      {L"{a never closed", false, {L"{a never closed|-1|00000000|-1"}},
      // Unknown tags stay as written.
      {L"{zz}x", false, {L"{zz}x|-1|00000000|-1"}},
      // Doubled openers are literal.
      {L"{{f 1}}", false, {L"{f 1}}|-1|00000000|-1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flatten(ParseRichText(c.markup, c.html)), c.runs) << c.markup;
  }
}

TEST(RichText, ReadsSpacingParagraphsAndImagesAndDropsUnknownLetters) {
  const Case cases[] = {
      // A paragraph sits on lines of its own, with no empty line at the very start.
      {L"{p}one{/p}{p}two{/p}tail",
       false,
       {L"one|-1|00000000|-1", L"two|-1|00000000|-1|n", L"tail|-1|00000000|-1|n"}},
      {L"{s}sel{/s}{r}x{/r}", false, {L"selx|-1|00000000|-1"}},
      // A paragraph's end breaks the line only when something follows.
      {L"{p}end{/p}", false, {L"end|-1|00000000|-1"}},
      // Only letters count as tags: a format placeholder stays text.
      {L"{0} and {zz}", false, {L"{0} and {zz}|-1|00000000|-1"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Flatten(ParseRichText(c.markup, c.html)), c.runs) << c.markup;
  }

  const TRichText t =
      ParseRichText(L"a{x 12}b{y 30}c{i icon.png 4 2}{i}it{/i}{i file='k.png'}", false);
  ASSERT_EQ(t.runs.size(), 6u);
  EXPECT_EQ(t.runs[1].text, L"b");
  EXPECT_EQ(t.runs[1].space, 12);
  EXPECT_EQ(t.runs[1].minLineHeight, 0);
  EXPECT_EQ(t.runs[2].minLineHeight, 30);
  EXPECT_EQ(t.runs[3].image, L"icon.png");
  EXPECT_EQ(t.runs[3].imageCount, 4);
  EXPECT_EQ(t.runs[3].imageIndex, 2);
  EXPECT_TRUE(t.runs[3].text.empty());
  // "{i}" without a name is still italic.
  EXPECT_EQ(t.runs[4].text, L"it");
  EXPECT_TRUE(t.runs[4].italic);
  EXPECT_EQ(t.runs[5].image, L"file='k.png'");
  // Hostile numbers are bounded.
  const TRichText big = ParseRichText(L"{x 99999999999}a{i p.png -5 99}", false);
  EXPECT_LE(big.runs[0].space, 10000);
  EXPECT_EQ(big.runs[1].imageCount, 1);
}

TEST(RichText, LinksNameTheirTargetOrTheirText) {
  const TRichText t = ParseRichText(L"see {a https://x.test}site{/a} or {a}帮助{/a}", false);
  ASSERT_EQ(t.links.size(), 2u);
  EXPECT_EQ(t.links[0], L"https://x.test");
  EXPECT_EQ(t.links[1], L"帮助");
  ASSERT_EQ(t.runs.size(), 4u);
  EXPECT_EQ(t.runs[1].link, 0);
  EXPECT_EQ(t.runs[3].link, 1);
}

TEST(RichText, EscapedUserTextSurvivesAsText) {
  const std::wstring user = L"{f 1}<b>{a x}";
  for (bool html : {false, true}) {
    const TRichText t = ParseRichText(L"{c #ff0000}" + EscapeRichText(user, html) + L"{/c}", html);
    ASSERT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.runs[0].text, user);
    EXPECT_TRUE(t.links.empty());
  }
}

}  // namespace
