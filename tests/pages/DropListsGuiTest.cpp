// The language drop lists of the translation pages from the keys: a look down the list is no
// choice, Escape keeps the language the list opened with, Tab chooses and moves on.
#include <gtest/gtest.h>

#include <string>

#include "duilib/DropListKeys.h"
#include "duilib/TestWindow.h"
#include "duilib/UICombo.h"
#include "pages/PagesGuiSupport.h"
#include "pages/PagesServiceSupport.h"
#include "platform/Unicode.h"
#include "ui/CustomCtrlBuildCallback.h"

using namespace DuiLib;

namespace {

// The three pages use the same two combo names, so a combo has to be looked up inside its page,
// not in the whole window.
const wchar_t kDropListsHostXml[] =
    LR"(<Window size="1100,720">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <Font id="1" name="Noto Sans CJK SC" size="16" bold="true"/>
  <Font id="2" name="Noto Sans CJK SC" size="12"/>
  <Font id="3" name="Noto Sans CJK SC" size="14"/>
  <TabLayout name="tab_body">
    <TextTranslatePage name="page_text_translate"/>
    <DocTranslatetPage name="page_doc_translate"/>
    <ImageTranslatePage name="page_image_translate"/>
  </TabLayout>
</Window>)";

TEST(DropListsGuiTest, EscapeKeepsTheLanguageTabChoosesAndMovesOn) {
  pagestest::PreparePagesProgram();
  pagestest::UseSkins();
  duitest::TestWindow host{kDropListsHostXml, CustomCtrlBuildCallback::Instance()};
  ASSERT_TRUE(host.Open(1100, 720));
  // Keys reach a widget through the active window, so the window is activated before the lists are
  // tried.
  host.GetHWND()->activateWindow();
  const struct {
    const wchar_t* page;
    const wchar_t* combo;
  } lists[] = {
      {L"page_text_translate", L"combo_src_lan"},  {L"page_text_translate", L"combo_dest_lan"},
      {L"page_doc_translate", L"combo_src_lan"},   {L"page_doc_translate", L"combo_dest_lan"},
      {L"page_image_translate", L"combo_src_lan"}, {L"page_image_translate", L"combo_dest_lan"},
  };
  for (const auto& l : lists) {
    // The page is part of the trace because the combo name alone would fit three rows.
    SCOPED_TRACE(platform::WideToUtf8String(std::wstring(l.page) + L" " + l.combo));
    CControlUI* page = host.pm.FindControl(l.page);
    ASSERT_TRUE(page);
    // The cast is not checked at run time, so a name added to the table has to belong to a combo.
    auto* combo = static_cast<CComboUI*>(host.pm.FindSubControlByName(page, l.combo));
    // The six runs share one window, so each list is tried in whatever focus state the run before
    // it left.
    duitest::ExpectDropListKeys(host.pm, combo);
  }
  host.DestroyWindow();
}

}  // namespace
