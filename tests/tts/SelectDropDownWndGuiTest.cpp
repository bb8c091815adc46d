/*
 * Drives the pause picker and the number-reading picker through real windows and checks what each
 * hands back to the button that opened it. A picker answers by putting its value in the button's
 * user data and sending "my_select" from the button; an empty value means nothing was chosen. The
 * fixture opens an owner window, collects those answers and waits for the picker's window to
 * disappear before they are compared. The last test puts both pickers together with the markup
 * editor, from a remembered selection to the inserted tag. Skin paths are static settings, so they
 * must be set before a window is opened.
 */
#include "duilib/TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UIComposition.h"
#include "duilib/UIContainer.h"
#include "duilib/UIWindowHost.h"
#include "tts/MarkupEditorHooks.h"
#include "tts/SelectAudioBreakWnd.h"
#include "tts/SelectNumberReadWnd.h"
#include "tts/SpeechMarkup.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsControls.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace DuiLib;

namespace {

// The second inset number puts the button's top at y 250, close to the bottom of a 300 high
// window. That leaves room above it for a picker that opens 102 pixels higher, at y 148.
const wchar_t* kOwnerXml =
    LR"(<Window size="400,300">
  <VerticalLayout inset="20,250,20,10">
    <Button name="btn_insert_pause" text="插入停顿" width="100" height="32"/>
  </VerticalLayout>
</Window>)";

// These settings belong to the paint manager class, not to one window, so they outlast a test.
// SetUp sets them again each time, which also undoes the empty folder that
// AMissingSkinStillAnswersOnce leaves behind.
void UseSkins(const wchar_t* path) {
  CPaintManagerUI::SetResourcePath(path);
  CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  CPaintManagerUI::SetXmlColorPath(L"Color.xml");
}

class DropDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseSkins(QString(QV_SKIN_DIR).toStdWString().c_str());
    ASSERT_TRUE(owner.Open(400, 300));
    button = owner.Find<CButtonUI>(L"btn_insert_pause");
    ASSERT_TRUE(button);
    // A leftover value to start from: without it, a picker that forgot to empty the user data on
    // opening would go unnoticed in the first round.
    button->SetUserData(L"stale");
    // The user data is read while the notification runs, so the picker has to store its value
    // before it sends "my_select". Each notification adds an entry, which is how a second answer
    // would show up.
    button->OnNotify += [this](void* p) {
      auto* msg = static_cast<TNotifyUI*>(p);
      if (msg->sType == L"my_select") answers.push_back(msg->pSender->GetUserData());
      return true;
    };
  }
  void TearDown() override {
    // A test may already have closed the owner, so the handle is checked first.
    if (IsWindow(owner.GetHWND())) owner.DestroyWindow();
  }

  // Opens the picker the way the editors do: at the button's left edge, above its top.
  template <class Picker>
  Picker* Open() {
    // The button's position is relative to its window, while Show takes screen coordinates, hence
    // the mapping.
    const RECT& rc = button->GetPos();
    const QPoint at = owner.GetHWND()->mapToGlobal(QPoint(rc.left, rc.top));
    Picker* picker = Picker::Show(owner.GetHWND(), button, at.x(), at.y() - Picker::kOffsetAbove);
    // The handle is kept apart from the picker because Closed() needs it after the picker has
    // shut. When Show returns null, the earlier handle stays as it was.
    if (picker) hwnd = picker->GetHWND();
    return picker;
  }
  // Lets the posted close run and checks nothing more arrives afterwards.
  bool Closed() {
    return duitest::RunUntil([this]() { return !IsWindow(hwnd); });
  }
  CControlUI* Find(CSelectDropDownWnd* picker, const wchar_t* name) {
    return picker->GetPaintManager().FindControl(name);
  }

  duitest::TestWindow owner{kOwnerXml};
  CButtonUI* button = nullptr;
  HWND hwnd = nullptr;
  std::vector<std::wstring> answers;
};

TEST_F(DropDownTest, AClickHandsBackThatButtonsValueOnce) {
  struct Case {
    const wchar_t* name;
    const wchar_t* value;
  };
  // From the second round on, the button still holds the previous choice, such as "200", when the
  // picker opens, so the check for an empty value tests a real reset.
  for (const Case& c : {Case{L"btn_1", L"200"}, Case{L"btn_3", L"500"}, Case{L"btn_8", L"3000"}}) {
    answers.clear();
    CSelectAudioBreakWnd* picker = Open<CSelectAudioBreakWnd>();
    ASSERT_TRUE(picker);
    // Opening empties what an earlier opening left.
    EXPECT_EQ(button->GetUserData(), L"");
    owner.pm.UpdateLayout();
    // The click is aimed at the control's position, so the picker's layout has to be worked out
    // first.
    picker->GetPaintManager().UpdateLayout();
    duitest::ClickControl(hwnd, Find(picker, c.name));
    ASSERT_TRUE(Closed());
    // The focus loss of the closing window answers nothing more.
    EXPECT_EQ(answers, std::vector<std::wstring>{c.value});
    EXPECT_EQ(button->GetUserData(), c.value);
  }
}

TEST_F(DropDownTest, BothPickersGetTheCornersTheirSkinsGive) {
  // Rounded corners are made in two ways: with a compositor the corner pixels are translucent,
  // without one the window is cut by a mask. Both are forced here, so the result does not depend
  // on the desktop running the test.
  for (const bool compositor : {false, true}) {
    OverrideCompositionEnabled(compositor ? 1 : 0);
    for (int kind = 0; kind < 2; ++kind) {
      CSelectDropDownWnd* picker =
          kind == 0 ? static_cast<CSelectDropDownWnd*>(Open<CSelectAudioBreakWnd>())
                    : Open<CSelectNumberReadWnd>();
      ASSERT_TRUE(picker);
      auto* host = UIWindowHost::From(hwnd);
      ASSERT_TRUE(host);
      EXPECT_EQ(host->RoundCorner(), QSize(8, 8)) << kind;
      if (compositor) {
        const QImage shot = hwnd->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Only the corner may let the background through; the middle must stay fully opaque, or
        // the picker would be see-through as a whole.
        EXPECT_LT(qAlpha(shot.pixel(0, 0)), 255) << kind;
        EXPECT_EQ(qAlpha(shot.pixel(shot.width() / 2, shot.height() / 2)), 255) << kind;
      } else {
        EXPECT_FALSE(hwnd->mask().contains(QPoint(0, 0))) << kind;
        EXPECT_TRUE(hwnd->mask().contains(hwnd->rect().center())) << kind;
      }
      // Losing the focus is the shortest way to close without a choice, and the next picker must
      // not open before this one has gone.
      picker->SendMessage(WM_KILLFOCUS, 0, 0);
      ASSERT_TRUE(Closed());
    }
  }
  // Takes the forced setting off again, so that tests run later in the same process do not inherit
  // the last value of the loop.
  OverrideCompositionEnabled(-1);
}

TEST_F(DropDownTest, EveryWayOfLeavingHandsBackOneEmptyValue) {
  const std::vector<std::function<void(CSelectDropDownWnd*)>> leaves = {
      [](CSelectDropDownWnd* p) { p->SendMessage(WM_KILLFOCUS, 0, 0); },
      [](CSelectDropDownWnd* p) {
        // A click outside the pop-up, which the window system hands to the pop-up.
        duitest::Click(p->GetHWND(), -30, -30);
      },
      [](CSelectDropDownWnd* p) { duitest::KeyClick(p->GetHWND(), Qt::Key_Escape); },
      // The window system closing pop-ups (another application taking over).
      [](CSelectDropDownWnd* p) { p->GetHWND()->close(); },
  };
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    answers.clear();
    CSelectNumberReadWnd* picker = Open<CSelectNumberReadWnd>();
    ASSERT_TRUE(picker);
    // Some ways of leaving may only post the close, so the window can still exist after this call.
    // The late click below tries to use that gap.
    leaves[i](picker);
    // A click that lands while the picker is already closing is no second answer.
    if (IsWindow(hwnd)) {
      picker->GetPaintManager().UpdateLayout();
      duitest::ClickControl(hwnd, Find(picker, L"btn_2"));
    }
    ASSERT_TRUE(Closed()) << i;
    // Exactly one entry is expected: none would leave the opener waiting, and two would make it
    // act twice on one opening.
    EXPECT_EQ(answers, std::vector<std::wstring>{L""}) << i;
  }
}

TEST_F(DropDownTest, NumberReadingsAndPlacement) {
  CSelectNumberReadWnd* picker = Open<CSelectNumberReadWnd>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->GetTitle(), L"数字读法");
  EXPECT_EQ(std::wstring(picker->GetWindowClassName()), L"SelectNumberReadWndClass");
  const RECT& rc = button->GetPos();
  const QPoint top = owner.GetHWND()->mapToGlobal(QPoint(rc.left, rc.top));
  // The picker is 96 high and starts 102 above the button, so 6 pixels stay free between them.
  EXPECT_EQ(hwnd->geometry().topLeft(), QPoint(top.x(), top.y() - 102));
  EXPECT_EQ(hwnd->size(), QSize(200, 96));
  // It stands clear of the button that opened it.
  EXPECT_LE(hwnd->geometry().bottom(), top.y());
  for (int i = 1; i <= 3; ++i) {
    const std::wstring name = L"btn_" + std::to_wstring(i);
    ASSERT_TRUE(Find(picker, name.c_str())) << i;
    // The values "1", "2" and "3" are the ones MakeNumberReadingTag turns into number, value and
    // tel tags, so the skin and that function must change together.
    EXPECT_EQ(Find(picker, name.c_str())->GetUserData(), std::to_wstring(i));
  }
  picker->GetPaintManager().UpdateLayout();
  duitest::ClickControl(hwnd, Find(picker, L"btn_2"));
  ASSERT_TRUE(Closed());
  EXPECT_EQ(answers, std::vector<std::wstring>{L"2"});
}

TEST_F(DropDownTest, PauseValuesAreWholeMilliseconds) {
  CSelectAudioBreakWnd* picker = Open<CSelectAudioBreakWnd>();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->GetTitle(), L"插入停顿");
  // 250 is the button's top edge, from the inset in kOwnerXml.
  EXPECT_LE(hwnd->geometry().bottom(), owner.GetHWND()->mapToGlobal(QPoint(0, 250)).y());
  for (int i = 1; i <= 8; ++i) {
    CControlUI* b = Find(picker, (L"btn_" + std::to_wstring(i)).c_str());
    ASSERT_TRUE(b) << i;
    const std::wstring value = b->GetUserData();
    // The digit search below also finds nothing wrong with an empty string, so emptiness has to be
    // ruled out first.
    ASSERT_FALSE(value.empty());
    // The value goes into a break tag as it is and the conversion adds the unit: "500" becomes
    // [break=500] and then 500ms. A unit or a decimal point in the skin would end up in the speech
    // request.
    EXPECT_EQ(value.find_first_not_of(L"0123456789"), std::wstring::npos) << i;
  }
  picker->SendMessage(WM_KILLFOCUS, 0, 0);
  ASSERT_TRUE(Closed());
}

TEST_F(DropDownTest, AMissingSkinStillAnswersOnce) {
  QTemporaryDir empty;
  UseSkins(empty.path().toStdWString().c_str());
  EXPECT_EQ(Open<CSelectAudioBreakWnd>(), nullptr);
  // The empty answer is already there when Show returns null, with no event loop run in between,
  // so an opener needs no separate path for a failed opening.
  EXPECT_EQ(answers, std::vector<std::wstring>{L""});
}

TEST_F(DropDownTest, AnOwnerThatGoesFirstIsNotCalled) {
  CSelectAudioBreakWnd* picker = Open<CSelectAudioBreakWnd>();
  ASSERT_TRUE(picker);
  // The editor's page goes away with its button while the picker is open.
  static_cast<CContainerUI*>(button->GetParent())->Remove(button, true);
  // Remove was told to leave the button alive, so it is deleted here by hand. From now on the
  // picker's reference to it must not be used.
  delete button;
  button = nullptr;
  picker->SendMessage(WM_KILLFOCUS, 0, 0);
  ASSERT_TRUE(Closed());
  EXPECT_TRUE(answers.empty());
}

// The editor's side of an insertion: remember the selection, open the picker, and on its one
// "my_select" insert the tag or give the selection back.
TEST(DropDownInsertion, PausesAndNumberReadingsGoInAtTheRememberedSelection) {
  UseSkins(QString(QV_SKIN_DIR).toStdWString().c_str());
  // The editor is a custom control, so its type has to be registered before the window builds it
  // from the XML.
  RegisterTtsControls();
  duitest::TestWindow w(
      LR"(<Window size="400,300">
  <VerticalLayout inset="10,10,10,10">
    <TextToAudioEditUI name="richedit_content" height="200"/>
    <Button name="btn_insert_pause" height="32"/>
    <Button name="btn_read_number" height="32"/>
  </VerticalLayout>
</Window>)",
      CustomCtrlBuildCallback::Instance());
  ASSERT_TRUE(w.Open(400, 300));
  auto* edit = w.Find<CTextToAudioEditUI>(L"richedit_content");
  CMarkupEditorHooks::Install(edit);
  // The handlers below hold these two by reference, so each new range must be set before its
  // picker opens.
  long start = -1;
  long end = -1;
  for (const wchar_t* name : {L"btn_insert_pause", L"btn_read_number"}) {
    CControlUI* button = w.Find<CControlUI>(name);
    const bool pause = std::wstring(name) == L"btn_insert_pause";
    // The button and the pause flag are copied because they end with each loop round; the editor
    // and the range outlive the handlers and are shared.
    button->OnNotify += [&, button, pause](void* p) {
      if (static_cast<TNotifyUI*>(p)->sType != L"my_select") return true;
      const std::wstring value = button->GetUserData();
      if (value.empty()) {
        edit->SetSel(start, end);
        return true;
      }
      const std::wstring selected =
          edit->GetText().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
      const std::wstring tag = pause ? MakeBreakTag(value) : MakeNumberReadingTag(value, selected);
      CMarkupEditorHooks::InsertTag(edit, start, end, tag.c_str());
      return true;
    };
  }
  auto pick = [&](auto* picker, const wchar_t* choice) {
    ASSERT_TRUE(picker);
    // Taken before the click, since the picker may be gone once the choice has been handled.
    HWND hwnd = picker->GetHWND();
    picker->GetPaintManager().UpdateLayout();
    if (choice) {
      duitest::ClickControl(hwnd, picker->GetPaintManager().FindControl(choice));
    } else {
      picker->SendMessage(WM_KILLFOCUS, 0, 0);
    }
    ASSERT_TRUE(duitest::RunUntil([hwnd]() { return !IsWindow(hwnd); }));
  };
  edit->SetText(L"价格是123元");
  // Characters 3 up to 6 are "123", which the tag wraps and replaces.
  start = 3;
  end = 6;
  pick(CSelectNumberReadWnd::Show(w.GetHWND(), w.Find<CControlUI>(L"btn_read_number"), 0, 0),
       L"btn_2");
  EXPECT_EQ(edit->GetText(), L"价格是[value=123]元");
  long s = 0;
  long e = 0;
  edit->GetSel(s, e);
  // The tag [value=123] is 11 characters long and starts at 3, so the caret stands right behind it
  // at 14.
  EXPECT_EQ(s, 14);
  start = end = 14;
  pick(CSelectAudioBreakWnd::Show(w.GetHWND(), w.Find<CControlUI>(L"btn_insert_pause"), 0, 0),
       L"btn_3");
  EXPECT_EQ(edit->GetText(), L"价格是[value=123][break=500]元");
  // Nothing chosen: the text stays and the selection comes back.
  start = 0;
  end = 2;
  pick(CSelectAudioBreakWnd::Show(w.GetHWND(), w.Find<CControlUI>(L"btn_insert_pause"), 0, 0),
       nullptr);
  EXPECT_EQ(edit->GetText(), L"价格是[value=123][break=500]元");
  edit->GetSel(s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 2);
  // One undo takes the last insertion back whole.
  edit->Undo();
  // The cancelled opening only set the selection, so the undo reaches past it to the pause tag and
  // leaves the number tag alone.
  EXPECT_EQ(edit->GetText(), L"价格是[value=123]元");
  w.DestroyWindow();
}

}  // namespace
