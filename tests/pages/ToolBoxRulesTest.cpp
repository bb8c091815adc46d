/*
 * Checks the tool box rules as plain function calls, without a window or a service, mostly through
 * tables that step across each limit.
 */
#include "pages/ToolBoxRules.h"

#include "ui/PageKind.h"

#include <gtest/gtest.h>

namespace {

TEST(ToolBoxRulesTest, LimitsAndTheCounterAroundEachLimit) {
  // A limit of 0 stands for a page without a text limit; such kinds are checked for the 0 and skip
  // the counter.
  struct Kind {
    int kind;
    int limit;
  } kinds[] = {{PAGE_KIND_IMAGE_OCR, 3000},      {PAGE_KIND_IMAGE_TRANSLATE, 5000},
               {PAGE_KIND_TEXT_TRANSLATE, 5000}, {PAGE_KIND_DOC_TRANSLATE, 5000},
               {PAGE_KIND_TEXT_TO_AUDIO, 0},     {PAGE_KIND_TASK_CENTER, 0},
               {PAGE_KIND_AUDIO_SPLIT, 0}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    EXPECT_EQ(ToolBoxTextLimit(k.kind), k.limit);
    if (k.limit == 0) continue;
    const std::wstring limit = std::to_wstring(k.limit);
    // The limit itself is still allowed: for 3000, the lengths 2999 and 3000 are blue and 3001 is
    // red.
    for (int length : {k.limit - 1, k.limit, k.limit + 1}) {
      const std::wstring colour = length > k.limit ? L"#ff2e2e" : L"#007aff";
      EXPECT_EQ(TextLengthLabel(static_cast<std::size_t>(length), k.limit),
                L"{f 0}{c " + colour + L"}" + std::to_wstring(length) + L"{/c}{c #b8b8b9} / " +
                    limit + L"  {/c}{/f}");
    }
    EXPECT_NE(TranslateOverLimitTip(k.limit).find(limit), std::wstring::npos);
  }
}

TEST(ToolBoxRulesTest, PictureIntakeChecksSizeThenSides) {
  // Both bounds of a side count as good, 15 and 8192, and so does a size of exactly 10485760 bytes
  // (10 x 1024 x 1024). One byte more with sides of 0 x 0 gives TooLarge and not BadSize, which
  // fixes the order of the two checks.
  struct Case {
    int64_t bytes;
    int width;
    int height;
    ImageIntake expected;
  } cases[] = {
      {1000, 15, 8192, ImageIntake::Accept},       {1000, 8192, 15, ImageIntake::Accept},
      {1000, 14, 100, ImageIntake::BadSize},       {1000, 100, 14, ImageIntake::BadSize},
      {1000, 8193, 100, ImageIntake::BadSize},     {1000, 100, 8193, ImageIntake::BadSize},
      {1000, 0, 0, ImageIntake::BadSize},          {10485760, 640, 480, ImageIntake::Accept},
      {10485761, 640, 480, ImageIntake::TooLarge}, {10485761, 0, 0, ImageIntake::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    EXPECT_EQ(CheckImageIntake(c.bytes, c.width, c.height), c.expected);
  }
  EXPECT_EQ(ImageTooLargeText(), L"上传的图片大小不能超过10M");
}

TEST(ToolBoxRulesTest, TranslationParametersCarryTheTextAndTheShownLanguageNames) {
  // The text must pass through untouched: the outer blanks and the CR are still there in the UTF-8
  // result.
  const Json::Value params = BuildTranslateParams(L"  안녕 ñ\r你好 ", L"韩文", L"简体中文");
  EXPECT_EQ(params.size(), 3u);
  EXPECT_EQ(params["input"].asString(),
            "  \xEC\x95\x88\xEB\x85\x95 \xC3\xB1\r\xE4\xBD\xA0\xE5\xA5\xBD ");
  EXPECT_EQ(params["srclan"].asString(), "\xE9\x9F\xA9\xE6\x96\x87");
  EXPECT_EQ(params["destlan"].asString(), "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87");
}

TEST(ToolBoxRulesTest, BlankTextAndTheFileButtonAndThePreviewColumn) {
  // The ideographic space U+3000 counts as blank, like the ASCII blanks and line breaks.
  for (const wchar_t* blank : {L"", L" ", L"\r\n\t", L"\u3000 \r"}) EXPECT_TRUE(IsBlankText(blank));
  for (const wchar_t* text : {L"a", L" .", L"\u3000字"}) EXPECT_FALSE(IsBlankText(text));
  EXPECT_FALSE(FileButtonShownOnPane(0));
  EXPECT_FALSE(FileButtonShownOnPane(1));
  EXPECT_TRUE(FileButtonShownOnPane(2));
  // A third of both columns, less 20, truncated toward zero.
  EXPECT_EQ(PreviewColumnWidth(600, 300), 293);
  // The 20 comes off before the division: (601 + 300 - 20) / 3 is 293.67 and gives 293, and for
  // two empty columns -20 / 3 gives -6, not -7.
  EXPECT_EQ(PreviewColumnWidth(601, 300), 293);
  EXPECT_EQ(PreviewColumnWidth(0, 0), -6);
}

}  // namespace
