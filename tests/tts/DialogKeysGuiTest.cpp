// Escape and Return in the dialogs and pickers, through the keys a user presses in them.
#include "TtsGuiSupport.h"
#include "tts/ShowPolyphonicWnd.h"
#include "ui/BasePopWnd.h"
#include "ui/PopWndMsgBox.h"

#include <QTest>

namespace {

using namespace tts_test;

using DialogKeysTest = TtsGuiTest;

// Whether the pop-up is still on screen; only compared, as a closed one may be gone.
bool StillShown(const BaseWnd* wnd) {
  for (BaseWnd* shown : UIMgr::Instance().GetPopWnds()) {
    if (shown == wnd && shown->GetHWND() && shown->GetHWND()->isVisible()) return true;
  }
  return false;
}

// Opens the window (the call returns once it has closed) and presses the key in it; true when
// the key closed the window (the script's guard closes one the key left open, much later).
bool PressIn(const std::function<void()>& open, Qt::Key key) {
  bool closedByKey = false;
  ModalScript script([key, &closedByKey] {
    BaseWnd* wnd = NewestShownPopup();
    ASSERT_TRUE(wnd);
    wnd->GetPaintManager().UpdateLayout();
    duitest::KeyClick(wnd->GetHWND(), key);
    closedByKey = duitest::RunUntil([wnd] { return !StillShown(wnd); }, 15000);
  });
  open();
  return closedByKey;
}

TEST_F(DialogKeysTest, EscapeClosesEveryDialogAsItsCloseButtonDoes) {
  struct Row {
    const char* window;
    std::function<bool()> open;  // true: nothing was chosen, as the close button leaves it
  } rows[] = {
      {"选择主播",
       [] {
         std::string id = "v0";
         UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
         return id.empty();
       }},
      {"选择音效",
       [] {
         std::string id;
         UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
         return id.empty();
       }},
      {"选择背景音乐",
       [] {
         std::wstring id;
         std::wstring path;
         UIMgr::Instance().ShowSelectBgmWnd(id, 1, path);
         return id.empty() && path.empty();
       }},
      {"选择模板",
       [] {
         std::wstring text;
         UIMgr::Instance().ShowSelectTextTemplateWnd(nullptr, text);
         return text.empty();
       }},
      {"多音字",
       [] {
         CShowPolyphonicWnd wnd;
         wnd.SetDisplayText(L"{a 乐1,,le4}乐{/a}");
         wnd.ShowPopupCentered(nullptr, 1);
         return wnd.GetText().empty();
       }},
      {"配音",
       [] {
         std::string clip;
         UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr);
         return clip.empty();
       }},
      // Nothing to choose: that the key closed them is the whole check.
      {"用户登录",
       [] {
         UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr);
         return true;
       }},
      {"设置中心",
       [] {
         UIMgr::Instance().ShowAboutWnd(1);
         return true;
       }},
      {"关闭提醒",
       [] {
         int choice = 0;
         UIMgr::Instance().ShowClientCloseTipWnd(choice);
         return choice == -1;
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    bool nothingChosen = false;
    EXPECT_TRUE(PressIn([&] { nothingChosen = row.open(); }, Qt::Key_Escape))
        << "Escape left it open";
    EXPECT_TRUE(nothingChosen);
    EXPECT_TRUE(UIMgr::Instance().GetPopWnds().empty());
  }
}

TEST_F(DialogKeysTest, ReturnPressesTheDefaultButton) {
  int choice = 0;
  EXPECT_TRUE(PressIn([&] { UIMgr::Instance().ShowClientCloseTipWnd(choice); }, Qt::Key_Return));
  EXPECT_EQ(choice, 1) << "关闭提醒: OK with the choice as it opens";

  int answer = 0;
  EXPECT_TRUE(
      PressIn([&] { answer = UIMgr::Instance().ShowMsgBox(L"温馨提示", L"继续吗？", 1, 1); },
              Qt::Key_Return));
  EXPECT_EQ(answer, CPopWndMsgBox::kResultOk) << "温馨提示: its OK button";
}

}  // namespace
