#include "duilib/TestWindow.h"
#include "duilib/UIText.h"
#include "tts/PolyphonicDisplayText.h"

#include <gtest/gtest.h>

using namespace DuiLib;

namespace {

// The readings window shows the display text in a text control: every polyphonic character
// is a link with its own index, header and rectangle, and braces the user typed stay text.
TEST(PolyphonicTextView, LinksCarryTheirHeadersAndUserBracesStayText) {
  duitest::TestWindow w(
      LR"(<Window size="400,200">
  <VerticalLayout inset="10,10,10,10">
    <Text name="text_polyphonic" height="120"/>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(w.Open(400, 200));
  auto* text = w.Find<CTextUI>(L"text_polyphonic");
  const auto readings = [](wchar_t c) -> std::wstring {
    return c == L'重' ? L"zhòng,chóng" : c == L'行' ? L"xíng,háng" : L"";
  };
  text->SetText(BuildPolyphonicDisplayText(L"{a 重}行{n}", readings).c_str());
  w.pm.UpdateLayout();
  w.GetHWND()->grab();  // link places are known once painted
  ASSERT_EQ(text->GetLinkCount(), 2);
  EXPECT_EQ(text->GetLinkContent(0), L"重1,,zhòng,chóng");
  EXPECT_EQ(text->GetLinkContent(1), L"行2,,xíng,háng");
  const RECT first = text->GetLinkRect(0);
  const RECT second = text->GetLinkRect(1);
  EXPECT_GT(first.right, first.left);
  EXPECT_GE(second.left, first.right);
  w.DestroyWindow();
}

}  // namespace
