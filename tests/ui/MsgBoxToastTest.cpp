/*
 * Checks the message box and the toast, first their arithmetic and then the real windows. Static
 * functions decide on text, heights, cuts and places, so tables test them without a window.
 * ShowMsgBox and its relatives return only when the box has closed, so WhenOpen must be given the
 * steps beforehand, and these steps have to close the box. A toast does not hold its caller up: it
 * is looked at right after it is shown, and its end is awaited by running the event loop. A
 * toast's pointer may outlive the toast, so later it is only compared or handed to IsLiveToast.
 */
#include "ui/MsgBoxWndA3.h"
#include "ui/ShowToastWnd.h"

#include "base/ShellDialogs.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIText.h"
#include "platform/DesktopOpener.h"
#include "support/TempFolder.h"
#include "ui/PageShell.h"
#include "ui/SharedWndFixture.h"

#include <QCoreApplication>

using namespace DuiLib;
using shared_wnd_test::SharedWndTest;

namespace {

// Only variant 3 changes anything. Plain text is wrapped in font and colour tags and not
// left-aligned; text that brings its own tags, in capitals too, stays as it is and is
// left-aligned. Variant 0 passes both kinds through.
TEST(MsgBoxLayout, DisplayTextWrapsPlainTextOfTheSharedBoxOnly) {
  struct Case {
    int variant;
    std::wstring text;
    std::wstring shown;
    bool left;
  } cases[] = {
      {3, L"确定删除？", L"{f 0>{c #5e5e5e}确定删除？{/c}{/f}", false},
      {3, L"已有 {c #ff0000}3{/c} 个", L"已有 {c #ff0000}3{/c} 个", true},
      {3, L"{F 1}大{/F}", L"{F 1}大{/F}", true},
      {0, L"plain", L"plain", false},
      {0, L"{c #ff0000}x{/c}", L"{c #ff0000}x{/c}", false},
  };
  for (const Case& c : cases) {
    const auto shown = CPopWndMsgBox::MakeDisplayText(c.variant, c.text);
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.leftAligned, c.left);
  }
}

TEST(MsgBoxLayout, HeightGrowsWithEachOptionalRow) {
  // The box is the text height plus 128, and the three flags add 34, 78 and 30. With all of them a
  // text of 40 gives 40 + 128 + 34 + 78 + 30 = 310. OptionalRowsShapeTheBox meets the 78 again as
  // the icon's row and the 30 as the title's.
  EXPECT_EQ(CPopWndMsgBox::BoxHeight(20, false, false, false), 148);
  EXPECT_EQ(CPopWndMsgBox::BoxHeight(20, true, false, false), 182);
  EXPECT_EQ(CPopWndMsgBox::BoxHeight(20, false, true, false), 226);
  EXPECT_EQ(CPopWndMsgBox::BoxHeight(20, false, false, true), 178);
  EXPECT_EQ(CPopWndMsgBox::BoxHeight(40, true, true, true), 310);
  EXPECT_STREQ(CPopWndMsgBox::IconImage(1), L"WndMsgBox\\error.png");
  EXPECT_STREQ(CPopWndMsgBox::IconImage(2), L"WndMsgBox\\ask.png");
  EXPECT_STREQ(CPopWndMsgBox::IconImage(3), L"WndMsgBox\\ok.png");
  // Numbers outside 1 to 3 have no picture, and the caller has to be ready for null.
  EXPECT_EQ(CPopWndMsgBox::IconImage(0), nullptr);
  EXPECT_EQ(CPopWndMsgBox::IconImage(4), nullptr);
}

TEST(MsgBoxLayout, ATooTallTextKeepsItsLongestStartThatFitsAndNoTagIsCut) {
  // A stand-in measure: one pixel per character, so a cut is easy to predict.
  const auto length = [](const std::wstring& t) { return static_cast<int>(t.size()); };
  // The ellipsis counts towards the height: with room for 5, four letters and the ellipsis remain.
  // The colour tag is 11 characters long, so a whole tag with the ellipsis needs 2 + 11 + 1 = 14.
  // Room for 13 falls back to the text before the tag, and 15 leaves one more letter after it. The
  // closing tag is not added again after a cut. With no room at all the ellipsis still stays.
  struct Case {
    const char* what;
    std::wstring text;
    int maxHeight;
    std::wstring kept;
  } cases[] = {
      {"fits", L"abcdef", 6, L"abcdef"},
      {"cut with an ellipsis", L"abcdefghij", 5, L"abcd…"},
      {"blanks before the cut go", L"ab   cdef", 4, L"ab…"},
      {"line breaks before the cut go", L"ab\n\ncdef", 4, L"ab…"},
      {"never inside a tag", L"ab{c #ff0000}cd{/c}", 13, L"ab…"},
      {"after a whole tag", L"ab{c #ff0000}cd{/c}", 15, L"ab{c #ff0000}c…"},
      {"nothing fits", L"abc", 0, L"…"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CPopWndMsgBox::CutToHeight(c.text, c.maxHeight, length), c.kept) << c.what;
  }
}

// The texts for 0 and 1 replace whatever the service said. Code -1 works the other way round: the
// service's message wins, and the fixed text only fills in when it is empty. A code that is not in
// the table passes the message on, even an empty one, so the caller may get nothing to show.
TEST(ErrorCodeText, KnownCodesHaveFixedTextsOthersKeepTheServiceMessage) {
  struct Case {
    int code;
    std::wstring given;
    std::wstring shown;
  } cases[] = {
      {0, L"x", L"成功"},
      {1, L"x", L"参数错误"},
      {0x1000000, L"", L"写文件出错"},
      {0x1000001, L"", L"数据库出错"},
      {0x1000002, L"", L"版本不匹配"},
      {0x1000003, L"", L"数据错误"},
      {0x2000000, L"", L"网络错误"},
      {0x2000001, L"", L"网络通信超时"},
      {0x2000002, L"", L"网络连接超时"},
      {0x4000000, L"", L"服务器错误"},
      {0x4000001, L"", L"参数错误"},
      {0x4000002, L"", L"校验错误"},
      {-1, L"", L"未知错误"},
      {-1, L"余额不足", L"余额不足"},
      {-3, L"too often", L"too often"},
      {42, L"", L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UIMgr::GetErrorCodeText(c.given, c.code), c.shown) << c.code;
  }
}

TEST(ToastPlacement, CentredInTheOwnerPartRightOfTheInset) {
  const RECT owner{100, 50, 1100, 650};
  const POINT plain = CShowToastWnd::Place(owner, 0, 0, SIZE{200, 40});
  // Half of the free space goes on each side: 100 + (1000 - 200) / 2 = 500 and 50 + (600 - 40) / 2
  // = 330.
  EXPECT_EQ(plain.x, 500);
  EXPECT_EQ(plain.y, 330);
  const POINT inset = CShowToastWnd::Place(owner, 290, 0, SIZE{201, 41});
  // The inset is taken off the owner's width before centring. Odd remainders round down: 509 / 2
  // gives 254, so x is 644, and 559 / 2 gives 279, so y is 329.
  EXPECT_EQ(inset.x, 100 + 290 + (1000 - 290 - 201) / 2);
  EXPECT_EQ(inset.y, 50 + (600 - 41) / 2);
}

TEST(ToastPlacement, AToastWiderThanItsOwnerStaysOnTheScreenWhereItsOwnerDoes) {
  const RECT work{0, 0, 1280, 760};
  // The toast is 600 by 40, so the furthest place inside the work area is x = 1280 - 600 = 680 and
  // y = 760 - 40 = 720. The place is corrected only while the owner itself is inside the area. An
  // owner reaching to 1700 keeps its toast at 900, where it runs off the screen together with its
  // owner.
  struct Case {
    const char* what;
    RECT owner;
    POINT at;
    POINT kept;
  } cases[] = {
      {"inside: left alone", {100, 50, 1100, 650}, {400, 330}, {400, 330}},
      {"past the left edge", {100, 50, 1100, 650}, {-100, 330}, {0, 330}},
      {"past the right edge", {200, 50, 1200, 650}, {900, 330}, {680, 330}},
      {"past the bottom", {100, 400, 1100, 760}, {400, 740}, {400, 720}},
      {"owner off the right edge: followed", {700, 50, 1700, 650}, {900, 330}, {900, 330}},
      {"owner off the top: followed", {100, -300, 1100, 300}, {400, -200}, {400, -200}},
  };
  for (const Case& c : cases) {
    const POINT kept = CShowToastWnd::KeepOnScreen(c.at, SIZE{600, 40}, c.owner, work);
    EXPECT_EQ(kept.x, c.kept.x) << c.what;
    EXPECT_EQ(kept.y, c.kept.y) << c.what;
  }
}

using MsgBoxTest = SharedWndTest;

// Callers tell the answers apart by these numbers. The close button gives -1, which is neither
// Cancel nor the -100 of a box that ended without any button.
TEST_F(MsgBoxTest, EachWayOfClosingGivesItsResult) {
  struct Case {
    const char* what;
    std::function<void(CPopWndMsgBox&)> act;
    int result;
  } cases[] = {
      {"OK", [](CPopWndMsgBox& b) { ClickNamed(b, L"OK_Button"); }, 0},
      {"Cancel", [](CPopWndMsgBox& b) { ClickNamed(b, L"Cancel_Button"); }, 1},
      {"close button", [](CPopWndMsgBox& b) { ClickNamed(b, L"CloseButton"); }, -1},
      {"Esc", [](CPopWndMsgBox& b) { PressKey(b, Qt::Key_Escape); }, -100},
      {"closed by the exit", [](CPopWndMsgBox&) { UIMgr::Instance().CloseAllWnd(); }, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WhenOpen<CPopWndMsgBox>(c.act);
    EXPECT_EQ(UIMgr::Instance().ShowMsgBox(L"", L"确定删除这条记录？", 2, 1), c.result);
  }
  // Every box must have left the list of open popups, whichever way it was closed.
  EXPECT_TRUE(UIMgr::Instance().GetPopWnds().empty());
}

// A box shown directly with ShowOn, without being allowed to close on Esc, ignores that key; boxes
// that come through ShowMsgBox do close on it.
TEST_F(MsgBoxTest, EscWithoutPermissionAndOtherKeysLeaveTheBoxOpen) {
  CMsgBoxWndA3 box;
  bool stillOpen = false;
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    PressKey(b, Qt::Key_Escape);
    PressKey(b, Qt::Key_A);
    // The look is put off so that a close merely begun by the keys would have time to show. The
    // references stay good meanwhile, because ShowOn does not return until OK is clicked here.
    QTimer::singleShot(20, [&b, &stillOpen]() {
      stillOpen = b.GetHWND() != nullptr && !b.IsClosing();
      ClickNamed(b, L"OK_Button");
    });
  });
  EXPECT_EQ(box.ShowOn(L"", main->GetHWND(), L"text", 3, 1), 0);
  EXPECT_TRUE(stillOpen);
}

TEST_F(MsgBoxTest, OptionalRowsShapeTheBox) {
  struct Case {
    const char* what;
    std::wstring title;
    int icon;
    // Icon 5 is outside 1 to 3, so the last row has no icon either and differs from the one before
    // it only in the missing Cancel button.
    int showCancel;
  } cases[] = {{"everything", L"提示", 1, 1},
               {"no title", L"", 1, 1},
               {"no icon", L"", 0, 1},
               {"OK only", L"", 5, 0}};
  std::vector<int> heights;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
      CPaintManagerUI& pm = b.GetPaintManager();
      const RECT rc = b.GetWindowRect();
      EXPECT_EQ(rc.Width(), 420);
      heights.push_back(rc.Height());
      EXPECT_EQ(pm.FindControl(L"lbl_title")->IsVisible(), !c.title.empty());
      EXPECT_EQ(pm.FindControl(L"lbl_title")->GetText(), c.title);
      EXPECT_EQ(pm.FindControl(L"hor_icon")->IsVisible(), c.icon >= 1 && c.icon <= 3);
      EXPECT_EQ(pm.FindControl(L"Cancel_Button")->IsVisible(), c.showCancel != 0);
      EXPECT_EQ(pm.FindControl(L"ctl_space")->IsVisible(), c.showCancel != 0);
      // ShowMsgBox has no check box text to give, so the row for it stays hidden in each of these
      // cases.
      EXPECT_FALSE(pm.FindControl(L"hor_check_space")->IsVisible());
      ClickNamed(b, L"OK_Button");
    });
    EXPECT_EQ(UIMgr::Instance().ShowMsgBox(c.title, L"一行文字", c.icon, c.showCancel), 0);
  }
  ASSERT_EQ(heights.size(), 4u);
  // The first two boxes differ by the title's row, the next two by the icon's. The last two are
  // equally high because leaving out Cancel takes no row away.
  EXPECT_EQ(heights[0] - heights[1], 30);
  EXPECT_EQ(heights[1] - heights[2], 78);
  EXPECT_EQ(heights[2], heights[3]);
}

TEST_F(MsgBoxTest, LongTextMakesTheBoxTallerAndMarkupIsLeftAligned) {
  int shortHeight = 0;
  int longHeight = 0;
  RECT padding{};
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    shortHeight = b.GetWindowRect().Height();
    ClickNamed(b, L"OK_Button");
  });
  UIMgr::Instance().ShowMsgBox(L"", L"短", 0, 0);
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    longHeight = b.GetWindowRect().Height();
    auto* text = static_cast<CTextUI*>(b.GetPaintManager().FindControl(L"MsgInfo_Text"));
    // With no optional row the box is 128 pixels higher than its text, the same share BoxHeight
    // adds, so the text control gets exactly the rest.
    EXPECT_EQ(text->GetFixedHeight(), longHeight - 128);
    ClickNamed(b, L"OK_Button");
  });
  UIMgr::Instance().ShowMsgBox(L"", std::wstring(200, L'长'), 0, 0);
  EXPECT_GT(longHeight, shortHeight + 40);
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    auto* text = static_cast<CTextUI*>(b.GetPaintManager().FindControl(L"MsgInfo_Text"));
    padding = text->GetTextPadding();
    // Text with its own tags reaches the control unchanged.
    EXPECT_EQ(text->GetText(), L"共 {c #ff2e2e}3{/c} 个");
    ClickNamed(b, L"OK_Button");
  });
  UIMgr::Instance().ShowMsgBox(L"", L"共 {c #ff2e2e}3{/c} 个", 0, 0);
  // Wide and equal padding on both sides puts the short left-aligned text in the middle of the box
  // as a block.
  EXPECT_GT(padding.left, 100);
  EXPECT_EQ(padding.left, padding.right);
}

RECT WorkArea(HWND near) {
  RECT monitor{};
  RECT work{};
  bool primary = false;
  // If the monitor is not found the expectation fails and the rectangles may stay empty, so a
  // comparison with the result would fail as well.
  EXPECT_TRUE(GetMonitorRects(near, monitor, work, primary));
  return work;
}

// Edges may touch. Right and bottom are compared like left and top, so a rectangle lies inside
// itself.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A control's rectangle on the screen.
RECT OnScreen(BaseWnd& wnd, const wchar_t* name) {
  // GetPos counts from the window's corner, so the window's own position is added. The name must
  // belong to a control of that window.
  const RECT at = wnd.GetWindowRect();
  RECT rc = wnd.GetPaintManager().FindControl(name)->GetPos();
  rc.left += at.left;
  rc.right += at.left;
  rc.top += at.top;
  rc.bottom += at.top;
  return rc;
}

// A service may answer with pages of text: the box still fits the screen, with its buttons on it.
TEST_F(MsgBoxTest, AnyLengthOfTextKeepsTheBoxAndItsButtonsOnTheScreen) {
  // The sentence is 42 characters long, so the loop stops after 48 of them, at 2016 characters.
  std::wstring words;
  while (words.size() < 2000) words += L"The service could not finish the request. ";
  struct Case {
    const char* what;
    std::wstring title;
    std::wstring text;
    int icon;
  } cases[] = {
      {"2,000 Chinese characters", L"", std::wstring(2000, L'长'), 0},
      {"2,000 characters of words, with every row", L"提示", words, 1},
      {"the caller's markup", L"", L"共 {c #ff2e2e}3{/c} 个" + std::wstring(2000, L'长'), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool looked = false;
    WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
      looked = true;
      const RECT work = WorkArea(b.GetHWND());
      const RECT box = b.GetWindowRect();
      EXPECT_TRUE(Inside(box, work)) << box.top << ".." << box.bottom;
      // Guards against the opposite mistake, a text cut down much further than the screen
      // requires.
      EXPECT_GT(box.Height(), work.Height() / 2);
      for (const wchar_t* button : {L"OK_Button", L"Cancel_Button", L"CloseButton"}) {
        const RECT rc = OnScreen(b, button);
        EXPECT_FALSE(rc.IsEmpty());
        EXPECT_TRUE(Inside(rc, box)) << rc.top << ".." << rc.bottom;
      }
      auto* text = static_cast<CTextUI*>(b.GetPaintManager().FindControl(L"MsgInfo_Text"));
      // None of the texts given contains an ellipsis, so finding one proves that the text was cut
      // to fit.
      EXPECT_NE(std::wstring(text->GetText()).find(L"…"), std::wstring::npos);
      ClickNamed(b, L"OK_Button");
    });
    EXPECT_EQ(UIMgr::Instance().ShowMsgBox(c.title, c.text, c.icon, 1), 0);
    EXPECT_TRUE(looked);
  }
}

TEST_F(MsgBoxTest, RecordTextsAndTheCheckBoxRoundTrip) {
  MsgBoxParam param;
  param.text = L"是否覆盖已有文件？";
  param.okText = L"覆盖";
  param.cancelText = L"跳过";
  // Both starting states are tried, because the box has to show the caller's value first and then
  // give back the changed one.
  for (bool startChecked : {false, true}) {
    bool checked = startChecked;
    WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
      CPaintManagerUI& pm = b.GetPaintManager();
      EXPECT_EQ(pm.FindControl(L"OK_Button")->GetText(), L"覆盖");
      EXPECT_EQ(pm.FindControl(L"Cancel_Button")->GetText(), L"跳过");
      auto* check = static_cast<CCheckBoxUI*>(pm.FindControl(L"checkbox"));
      EXPECT_TRUE(pm.FindControl(L"hor_check_space")->IsVisible());
      EXPECT_EQ(check->GetCheck(), startChecked);
      ClickNamed(b, L"checkbox");
      // Leaving by Cancel must still write the check mark back to the caller: a start with false
      // ends with true and the other way round.
      ClickNamed(b, L"Cancel_Button");
    });
    EXPECT_EQ(UIMgr::Instance().ShowMsgBoxEx(param, nullptr, L"不再提醒", &checked), 1);
    EXPECT_EQ(checked, !startChecked);
  }
  // The same record without a check box text shows no check box row, while its own button texts do
  // not change the results.
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    EXPECT_FALSE(b.GetPaintManager().FindControl(L"hor_check_space")->IsVisible());
    ClickNamed(b, L"OK_Button");
  });
  EXPECT_EQ(UIMgr::Instance().ShowMsgBoxParam(param, main->GetHWND()), 0);
}

TEST_F(MsgBoxTest, ABoxAskedForWhileAnotherIsOpenStandsOverIt) {
  // A value that none of the results listed above uses, so an inner box that never ran cannot pass
  // for an OK.
  int inner = 99;
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& first) {
    // This has to be set inside the first box's callback, just before the second box is asked for;
    // the second call then runs nested within the first.
    WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& second) {
      EXPECT_NE(&first, &second);
      EXPECT_EQ(second.GetOwner(), first.GetHWND());
      // The inner box locks the box under it, not only the main window, and frees it again before
      // its own call returns.
      EXPECT_FALSE(IsWindowEnabled(first.GetHWND()));
      ClickNamed(second, L"OK_Button");
    });
    inner = UIMgr::Instance().ShowMsgBox(L"", L"第二个", 2, 1);
    EXPECT_TRUE(IsWindowEnabled(first.GetHWND()));
    ClickNamed(first, L"Cancel_Button");
  });
  // The outer box gives its own answer, Cancel, untouched by the OK of the inner one.
  EXPECT_EQ(UIMgr::Instance().ShowMsgBox(L"", L"第一个", 2, 1), 1);
  EXPECT_EQ(inner, 0);
}

TEST_F(MsgBoxTest, BrandWordsOfTheChannelReachTheText) {
  // The callback is shared by all windows, so it is taken out again at the end; otherwise the
  // texts of later tests would get the extra mark too.
  CPaintManagerUI::SetReplaceProductNameCallback(
      [](const CDuiString& t) { return CDuiString(std::wstring(t) + L"!"); });
  WhenOpen<CPopWndMsgBox>([&](CPopWndMsgBox& b) {
    // The text is searched and not compared as a whole, because the box may wrap plain text in
    // tags of its own. The mark has to follow the word directly.
    EXPECT_NE(
        std::wstring(b.GetPaintManager().FindControl(L"MsgInfo_Text")->GetText()).find(L"欢迎!"),
        std::wstring::npos);
    ClickNamed(b, L"OK_Button");
  });
  UIMgr::Instance().ShowMsgBox(L"", L"欢迎", 3, 0);
  CPaintManagerUI::SetReplaceProductNameCallback(nullptr);
}

TEST_F(MsgBoxTest, ASkinThatCannotBeBuiltGivesNoWindowAndNoAnswer) {
  CMsgBoxWndA3 box;
  // The builder reads XML text as given: a broken document stands in for a broken skin file.
  struct BrokenBox : CPopWndMsgBox {
    BrokenBox() { _skinPath = L"<Window size=\"420,200\"><VerticalLayout></Window>"; }
  } broken;
  // No WhenOpen is needed, since a box that cannot be built returns at once. It gives -100, the
  // same as Esc, so callers cannot tell a failed box from one that was dismissed.
  EXPECT_EQ(broken.ShowOn(L"", main->GetHWND(), L"text", 2, 1), -100);
  EXPECT_EQ(broken.GetHWND(), nullptr);
  struct MissingBox : CPopWndMsgBox {
    MissingBox() { _skinPath = L"WndMsgBox\\NoSuchSkin.xml"; }
  } missing;
  EXPECT_EQ(missing.ShowOn(L"", main->GetHWND(), L"text", 2, 1), -100);
  // A failed box must leave no trace: nothing in the list of popups, and no main window left
  // locked.
  EXPECT_TRUE(UIMgr::Instance().GetPopWnds().empty());
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
}

using ToastTest = SharedWndTest;

TEST_F(ToastTest, TimedToastClosesItselfAndBusyToastStays) {
  // The 30 is the time in milliseconds after which the toast closes by itself. Such a toast leaves
  // its window usable.
  main->ShowToast(L"已复制", 4, "", 30, 0, true);
  CShowToastWnd* timed = main->GetToast();
  ASSERT_NE(timed, nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  EXPECT_TRUE(duitest::RunUntil([&] { return main->GetToast() == nullptr; }));
  // The toast may already be destroyed here, so the pointer is only asked about and not followed.
  EXPECT_FALSE(CShowToastWnd::IsLiveToast(timed));

  main->ShowBusyToast(L"正在登录...");
  CShowToastWnd* busy = main->GetToast();
  ASSERT_NE(busy, nullptr);
  EXPECT_FALSE(IsWindowEnabled(main->GetHWND()));
  auto* gif = busy->GetPaintManager().FindControl(L"gif_dealing");
  EXPECT_TRUE(gif->IsVisible());
  EXPECT_TRUE(busy->GetPaintManager().FindControl(L"ctrl_sapce")->IsVisible());
  const int tipWidth = busy->GetPaintManager().FindControl(L"txt_tip")->GetFixedWidth();
  // A busy toast is 70 pixels wider than its text where a plain one is 40 wider; the other 30 make
  // room for the animation and the space beside it.
  EXPECT_EQ(busy->GetWindowRect().Width(), tipWidth + 70);
  // The top padding centres a height of 20 pixels within the toast.
  EXPECT_EQ(gif->GetPadding().top, (busy->GetWindowRect().Height() - 20) / 2);
  // Its only way to close itself is the close timer, and it has none: it stays until hidden.
  EXPECT_FALSE(busy->KillTimer(CShowToastWnd::kCloseTimer));
  EXPECT_EQ(main->GetToast(), busy);
  // The window is usable again at once, whereas the toast itself may need the event loop before it
  // is gone.
  main->HideBusyToast();
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  EXPECT_TRUE(duitest::RunUntil([&] { return !CShowToastWnd::IsLiveToast(busy); }));
}

TEST_F(ToastTest, PlacedInTheOwnerRightOfTheInsetWithoutTakingTheFocus) {
  main->ShowToast(L"请先添加文件", 4, "", 3000, 290, true);
  CShowToastWnd* toast = main->GetToast();
  ASSERT_NE(toast, nullptr);
  const RECT rc = toast->GetWindowRect();
  const int tipWidth = toast->GetPaintManager().FindControl(L"txt_tip")->GetFixedWidth();
  EXPECT_EQ(rc.Width(), tipWidth + 40);
  // The expected place is worked out from the toast's real size, so the test does not depend on
  // how wide the font makes the text.
  const POINT at =
      CShowToastWnd::Place(main->GetWindowRect(), 290, 0, SIZE{rc.Width(), rc.Height()});
  EXPECT_EQ(rc.left, at.x);
  EXPECT_EQ(rc.top, at.y);
  EXPECT_TRUE(toast->GetHWND()->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(toast->GetTitle(), L"ShowToastWnd007");
}

// A service's error text reaches a toast as it came: however long, the toast fits the screen
// and stays one line.
TEST_F(ToastTest, AnyLengthOfTextKeepsTheToastInsideTheScreen) {
  std::wstring lines;
  for (int i = 0; i < 20; ++i) lines += L"第" + std::to_wstring(i) + L"行错误信息\r\n";
  struct Case {
    const char* what;
    std::wstring text;
    int kind;
    int inset;
  } cases[] = {
      {"500 characters", std::wstring(500, L'长'), 4, 0},
      {"500 characters, busy", std::wstring(500, L'长'), CShowToastWnd::kKindBusy, 0},
      {"500 characters right of an inset", std::wstring(500, L'x'), 4, 290},
      {"a message of many lines", lines, 4, 0},
  };
  // One short line sets the height that the toasts below must keep, whatever the font.
  const int lineHeight = [&] {
    main->ShowToast(L"一行", 4, "", 3000, 0, true);
    return main->GetToast()->GetWindowRect().Height();
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    main->ShowToast(c.text, c.kind, "", 3000, c.inset, true);
    CShowToastWnd* toast = main->GetToast();
    ASSERT_NE(toast, nullptr);
    const RECT work = WorkArea(main->GetHWND());
    const RECT rc = toast->GetWindowRect();
    EXPECT_LE(rc.Width(), work.Width());
    EXPECT_EQ(rc.Height(), lineHeight);
    // The toast still gives back the whole text. Only the control that shows it has the line
    // breaks taken out.
    EXPECT_EQ(toast->GetText(), c.text);
    const std::wstring shown = toast->GetPaintManager().FindControl(L"txt_tip")->GetText();
    EXPECT_EQ(shown.find_first_of(L"\r\n"), std::wstring::npos);
  }
}

TEST_F(ToastTest, MuteNoticeShowsTheIconAndKeepsTheWindowUsable) {
  main->ShowMuteToast();
  CShowToastWnd* toast = main->GetToast();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->GetText(), L"您的系统已静音！");
  // No time is passed to ShowMuteToast, so the 3000 is its own choice.
  EXPECT_EQ(toast->GetDuration(), 3000);
  CControlUI* icon = toast->GetPaintManager().FindControl(L"ctrl_icon");
  EXPECT_TRUE(icon->IsVisible());
  EXPECT_EQ(icon->GetBkImage(), L"ShowToastWnd/quiet.png");
  EXPECT_FALSE(toast->GetPaintManager().FindControl(L"gif_dealing")->IsVisible());
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
}

// A desktop where nothing opens: no program is started for any file, folder or page.
class NothingOpens : public platform::IDesktopOpener {
 public:
  // Puts itself in place for as long as the object lives, and the destructor clears the opener
  // again. A test therefore only has to declare one in its scope.
  NothingOpens() { platform::SetDesktopOpener(this); }
  ~NothingOpens() override { platform::SetDesktopOpener(nullptr); }
  bool ShowItemInFolder(const std::string&, platform::OpenOutcome) override { return false; }
  bool OpenFile(const std::string&, platform::OpenOutcome) override { return false; }
  bool OpenUrl(const std::string&, platform::OpenOutcome) override { return false; }
};

// The toasts that say why nothing opened (打开, 播放, 官网 on a desktop without a program for
// them) stay as long as the program's other notices, long enough to be read.
TEST_F(ToastTest, WhyNothingOpenedStaysAsLongAsTheOtherToasts) {
  ASSERT_TRUE(UIMgr::Instance().ShowToast(L"已复制到剪贴板", "", nullptr, 0));
  CShowToastWnd* ordinary = CShowToastWnd::FindOn(main->GetHWND());
  ASSERT_NE(ordinary, nullptr);
  // The duration of an ordinary notice is the measure for each toast below.
  const int time = ordinary->GetDuration();
  EXPECT_EQ(time, 3000);
  testing_support::TempFolder folder;
  // The file really exists, so the reason told has to be the missing program and not a missing
  // file.
  folder.Write("结果.mp3", "audio");
  NothingOpens desktop;
  const struct {
    const char* what;
    std::function<void()> ask;
    const wchar_t* told;
  } cases[] = {
      {"打开", [&] { GetPageShell().ShowInFolder(folder.Wide("结果.mp3")); }, kNoProgramForFile},
      {"播放", [&] { GetPageShell().OpenPath(folder.Wide("结果.mp3")); }, kNoProgramForFile},
      {"官网", [] { OpenWebAddress("https://example.com/", &ShowNoBrowser); }, kNoBrowserForPage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.ask();
    // A failure the opener tells later waits in the UI thread's queue.
    QCoreApplication::sendPostedEvents();
    CShowToastWnd* toast = CShowToastWnd::FindOn(main->GetHWND());
    ASSERT_NE(toast, nullptr);
    // The earlier toast could still be the one found if nothing new had been shown; comparing the
    // text rules that out.
    EXPECT_EQ(toast->GetText(), c.told);
    EXPECT_EQ(toast->GetDuration(), time);
  }
}

TEST_F(ToastTest, ANewToastReplacesTheShownOneOfTheSameWindow) {
  main->ShowBusyToast(L"正在加载音乐...");
  CShowToastWnd* busy = main->GetToast();
  EXPECT_TRUE(UIMgr::Instance().ShowToast(L"加载失败", "", nullptr, 0));
  EXPECT_TRUE(duitest::RunUntil([&] { return !CShowToastWnd::IsLiveToast(busy); }));
  // GetToast answers only for toasts shown through the window itself. The new one came from UIMgr,
  // so it does not appear here, although it has replaced the busy toast.
  EXPECT_EQ(main->GetToast(), nullptr);
  main->ShowToast(L"一", 4, "", 3000, 0, true);
  CShowToastWnd* first = main->GetToast();
  main->ShowToast(L"二", 4, "", 3000, 0, true);
  // Both toasts have the same kind and time, so within the first one's 3000 ms only the second can
  // have ended it.
  EXPECT_TRUE(duitest::RunUntil([&] { return !CShowToastWnd::IsLiveToast(first); }));
  ASSERT_NE(main->GetToast(), nullptr);
  EXPECT_EQ(main->GetToast()->GetText(), L"二");
}

TEST_F(ToastTest, TheWindowGoingAwayTakesItsBusyToastAlong) {
  auto other = std::make_shared<shared_wnd_test::OwnerWnd>();
  ASSERT_TRUE(other->Create(nullptr));
  other->ShowBusyToast(L"正在处理...");
  CShowToastWnd* busy = other->GetToast();
  ASSERT_NE(busy, nullptr);
  other.reset();
  // Checked without running the event loop: the toast has to be gone by the time its window is
  // destroyed, since a busy toast has no timer that would remove it later.
  EXPECT_FALSE(CShowToastWnd::IsLiveToast(busy));
}

}  // namespace
