/*
 * Drives DuiLib windows with simulated mouse, key, drag and timer input and checks which
 * notifications, messages and control states come out. Input goes to the host widget or a native
 * Qt field; the TestWindow records what its controls report in its notes, messages, timers and
 * drops, and the tests compare those records in order. Types turns the notes into short strings
 * for that comparison, leaving out focus and start-up notes. Records pile up over a window's life,
 * so a test clears them before a step it wants to judge alone. What is delivered through the event
 * loop, such as posted messages, timers and deferred deletion, needs the loop to run before it can
 * be checked.
 */
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIContainer.h"
#include "duilib/UIEdit.h"
#include "duilib/UIList.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIText.h"

using namespace DuiLib;
using duitest::Click;
using duitest::ClickControl;
using duitest::TestWindow;

namespace {

// Flattens the notes to "type:sender" in the order they came, so a whole sequence compares in one
// line: a click on button a gives "click:a". A non-empty second argument keeps that one type.
std::vector<std::wstring> Types(const TestWindow& w, const std::wstring& only = {}) {
  std::vector<std::wstring> out;
  for (const auto& n : w.notes) {
    // This skip comes before the filter, so asking for "setfocus", "killfocus" or "windowinit" by
    // name gives an empty list too; look in the notes directly for those.
    if (n.type == L"setfocus" || n.type == L"killfocus" || n.type == L"windowinit") continue;
    if (!only.empty() && n.type != only) continue;
    out.push_back(n.type + L":" + n.sender);
  }
  return out;
}

// The three points hit the enabled button a (0 to 50), the disabled button b (50 to 100) and the
// label on the rest of the row; one click note from a is the whole yield.
TEST(Events, ClickReachesTheButtonUnderThePointOnly) {
  TestWindow w(
      L"<HorizontalLayout><Button name=\"a\" width=\"50\"/><Button name=\"b\" "
      L"width=\"50\" enabled=\"false\"/><Label name=\"l\"/></HorizontalLayout>");
  ASSERT_TRUE(w.Open(200, 40));
  Click(w.GetHWND(), 25, 20);
  Click(w.GetHWND(), 75, 20);
  Click(w.GetHWND(), 150, 20);
  EXPECT_EQ(Types(w), (std::vector<std::wstring>{L"click:a"}));
}

// The pointer jumps in one move from a button into an editor's native field: the button goes
// dark, as when it moves onto any other control.
TEST(Events, APointerThatJumpsIntoANativeFieldTakesTheHoverAlong) {
  for (const wchar_t* field : {L"RichEdit", L"Edit"}) {
    TestWindow w(std::wstring(L"<HorizontalLayout><Button name=\"a\" width=\"50\"/><") + field +
                 L" name=\"e\"/></HorizontalLayout>");
    ASSERT_TRUE(w.Open(300, 60));
    auto* button = w.Find<CButtonUI>(L"a");
    duitest::MoveTo(w.GetHWND(), 25, 30);
    ASSERT_TRUE(button->GetButtonState() & UISTATE_HOT) << field;
    duitest::MoveTo(w.GetHWND(), 200, 30);
    // Guards the premise: if the host itself were under the point, the move would be an ordinary
    // one within the window and the check below would prove nothing about native fields.
    ASSERT_NE(QApplication::widgetAt(w.GetHWND()->mapToGlobal(QPoint(200, 30))), w.GetHWND())
        << "the point is over the native field";
    EXPECT_FALSE(button->GetButtonState() & UISTATE_HOT) << field;
  }
}

// The press lands inside the 50 wide button and the release at 150, over the plain control beside
// it. A click needs both ends on the button.
TEST(Events, PressInsideReleaseOutsideIsNoClick) {
  TestWindow w(L"<HorizontalLayout><Button name=\"a\" width=\"50\"/><Control/></HorizontalLayout>");
  ASSERT_TRUE(w.Open(200, 40));
  duitest::Press(w.GetHWND(), 10, 10);
  duitest::MoveTo(w.GetHWND(), 150, 10);
  duitest::Release(w.GetHWND(), 150, 10);
  EXPECT_TRUE(Types(w, L"click").empty());
}

TEST(Events, GroupOptionsTellTheLoserBeforeTheWinner) {
  TestWindow w(
      L"<HorizontalLayout><Option name=\"o1\" group=\"g\" selected=\"true\"/>"
      L"<Option name=\"o2\" group=\"g\"/><CheckBox name=\"c\"/></HorizontalLayout>");
  ASSERT_TRUE(w.Open(300, 30));
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"o2"));
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"o2"));  // already selected: no change
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"c"));
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"c"));
  // Four notes from four clicks: the first click gives two, o1 losing the selection and then o2
  // gaining it, the second gives none, and the check box gives one for each turn, on and off
  // again.
  EXPECT_EQ(Types(w, L"selectchanged"),
            (std::vector<std::wstring>{L"selectchanged:o1", L"selectchanged:o2", L"selectchanged:c",
                                       L"selectchanged:c"}));
  EXPECT_FALSE(w.Find<COptionUI>(L"o1")->IsSelected());
  EXPECT_FALSE(w.Find<CCheckBoxUI>(L"c")->GetCheck());
  // Selecting without notification stays silent.
  const size_t before = w.notes.size();
  // The second argument turns the notification off, not the group rule: o2 still loses its
  // selection, just without a note.
  w.Find<COptionUI>(L"o1")->Selected(true, false);
  EXPECT_EQ(w.notes.size(), before);
  EXPECT_FALSE(w.Find<COptionUI>(L"o2")->IsSelected());
}

// A play button reads "暂停" while it plays: the option shows its "selectedtext" while selected.
TEST(Events, AnOptionShowsItsSelectedTextWhileSelected) {
  // The second option has no "selectedtext" and must fall back on its plain text while selected.
  // Neither option has a group, so a second click takes the selection off again.
  TestWindow w(
      L"<HorizontalLayout><Option name=\"opt_play\" text=\"播放\" selectedtext=\"暂停\"/>"
      L"<Option name=\"plain\" text=\"MP3\"/></HorizontalLayout>");
  ASSERT_TRUE(w.Open(300, 30));
  auto* play = w.Find<COptionUI>(L"opt_play");
  auto* plain = w.Find<COptionUI>(L"plain");
  const struct {
    COptionUI* option;
    const wchar_t* unselected;
    const wchar_t* selected;
  } cases[] = {{play, L"播放", L"暂停"}, {plain, L"MP3", L"MP3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.option->GetDisplayText(), c.unselected);
    ClickControl(w.GetHWND(), c.option);
    ASSERT_TRUE(c.option->IsSelected());
    EXPECT_EQ(c.option->GetDisplayText(), c.selected);
    EXPECT_EQ(c.option->GetText(), c.unselected);  // the text itself stays
    ClickControl(w.GetHWND(), c.option);
    EXPECT_EQ(c.option->GetDisplayText(), c.unselected);
  }
}

TEST(Events, EditSendsTextChangedForTypingOnly) {
  TestWindow w(L"<VerticalLayout><Edit name=\"e\" height=\"30\"/></VerticalLayout>");
  ASSERT_TRUE(w.Open(200, 60));
  auto* edit = w.Find<CEditUI>(L"e");
  edit->SetText(L"set by code");
  // Setting the text from code is silent, so an owner that fills a field does not hear its own
  // change back as if the user had typed.
  EXPECT_TRUE(Types(w, L"textchanged").empty());
  auto* native = w.GetHWND()->findChild<QLineEdit*>();
  ASSERT_TRUE(native);
  EXPECT_TRUE(native->isVisible());
  EXPECT_EQ(native->geometry().top(), 0);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(native, &key);
  // The typed x lands after the text set by code, so the caret stood at its end.
  EXPECT_EQ(edit->GetText(), L"set by codex");
  EXPECT_EQ(Types(w, L"textchanged"), (std::vector<std::wstring>{L"textchanged:e"}));
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  QApplication::sendEvent(native, &tab);
  ASSERT_FALSE(Types(w, L"keydown").empty());
  // Tab typed in the native field reaches the owner as a keydown note carrying the key code. The
  // check reads the last note, so one with another value coming after it would fail here.
  EXPECT_EQ(w.notes.back().wParam, VK_TAB);
}

// The window is 110 wide and the thumb 10, which leaves 100 pixels of travel for the 100 steps.
// The thumb centres on the click: x = 105 gives 105 - 5 = 100, and x = 55 gives 50.
TEST(Events, SliderSendsValueChangedWithTheNewValue) {
  TestWindow w(
      L"<VerticalLayout><Slider name=\"s\" height=\"20\" min=\"0\" max=\"100\" "
      L"thumbsize=\"10,10\"/></VerticalLayout>");
  ASSERT_TRUE(w.Open(110, 20));
  Click(w.GetHWND(), 105, 10);
  ASSERT_EQ(Types(w, L"valuechanged").size(), 1u);
  EXPECT_EQ(w.notes.back().wParam, 100u);
  EXPECT_EQ(w.Find<CSliderUI>(L"s")->GetValue(), 100);
  Click(w.GetHWND(), 55, 10);
  EXPECT_EQ(w.Find<CSliderUI>(L"s")->GetValue(), 50);
}

TEST(Events, ListRowsSendItemClickThenTheListItemSelect) {
  TestWindow w(
      L"<VerticalLayout><List name=\"list\"><ListLabelElement name=\"r0\" text=\"a\" "
      L"height=\"20\"/><ListLabelElement name=\"r1\" text=\"b\" height=\"20\"/>"
      L"<ListContainerElement name=\"r2\" height=\"20\"><Button name=\"inner\"/>"
      L"</ListContainerElement></List></VerticalLayout>");
  ASSERT_TRUE(w.Open(100, 100));
  auto* list = w.Find<CListUI>(L"list");
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"r1"));
  ASSERT_EQ(Types(w), (std::vector<std::wstring>{L"itemclick:r1", L"itemselect:list"}));
  // An itemselect note carries the new row in wParam and the one selected before in lParam, -1
  // when there was none. The list sends it, whereas itemclick comes from the row.
  EXPECT_EQ(w.notes.back().wParam, 1u);
  EXPECT_EQ(w.notes.back().lParam, -1);
  EXPECT_EQ(list->GetCurSel(), 1);
  // A button inside a row is clicked, the row is not (the pointer passing over it tells the row
  // it is hovered, as it does on its way to any click).
  w.notes.clear();
  ClickControl(w.GetHWND(), w.Find<CControlUI>(L"inner"));
  EXPECT_EQ(Types(w, L"click"), (std::vector<std::wstring>{L"click:inner"}));
  EXPECT_TRUE(Types(w, L"itemclick").empty());
  EXPECT_TRUE(Types(w, L"itemselect").empty());
  // Selecting from code notifies as a click does: new row 0, former row 1.
  list->SelectItem(0);
  EXPECT_EQ(w.notes.back().wParam, 0u);
  EXPECT_EQ(w.notes.back().lParam, 1);
  // Removing the selected row clears the selection; later rows move up.
  list->RemoveAt(0);
  EXPECT_EQ(list->GetCurSel(), -1);
  EXPECT_EQ(list->GetItemIndex(w.Find<CControlUI>(L"r1")), 0);
}

// A row's double click activates it, as Return on it does ("itemactivate", DuiLib's text).
TEST(Events, DoubleClickingAListRowActivatesIt) {
  TestWindow w(
      L"<VerticalLayout><List name=\"list\"><ListLabelElement name=\"r0\" text=\"a\" "
      L"height=\"20\"/><ListContainerElement name=\"r1\" height=\"20\"/></List>"
      L"</VerticalLayout>");
  ASSERT_TRUE(w.Open(100, 100));
  // One label row and one container row, since both kinds must activate. Clearing the notes first
  // keeps the first row's activation out of the second row's check.
  for (const wchar_t* row : {L"r0", L"r1"}) {
    w.notes.clear();
    const QPoint at = duitest::CenterOf(w.Find<CControlUI>(row));
    duitest::DoubleClick(w.GetHWND(), at.x(), at.y());
    EXPECT_EQ(Types(w, L"itemactivate"),
              (std::vector<std::wstring>{L"itemactivate:" + std::wstring(row)}));
  }
}

TEST(Events, LinkClickSendsItsIndex) {
  TestWindow w(
      L"<VerticalLayout><Text name=\"t\" text=\"go {a first}one{/a} or "
      L"{a second}two{/a}\" height=\"40\"/></VerticalLayout>");
  ASSERT_TRUE(w.Open(300, 40));
  w.GetHWND()->grab();  // link places are known once painted
  auto* text = w.Find<CTextUI>(L"t");
  ASSERT_EQ(text->GetLinkCount(), 2);
  // Link indexes count from 0, so this is the place of "two", and the click in its middle must
  // report 1.
  const RECT rc = text->GetLinkRect(1);
  Click(w.GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  ASSERT_EQ(Types(w), (std::vector<std::wstring>{L"link:t"}));
  EXPECT_EQ(w.notes.back().wParam, 1u);
  EXPECT_EQ(text->GetLinkContent(1), L"second");
  Click(w.GetHWND(), 2, 20);  // plain text: nothing
  EXPECT_EQ(Types(w).size(), 1u);
}

TEST(Events, LinksPastTheCapAreNotClickable) {
  TestWindow w(
      L"<VerticalLayout><Text name=\"t\" height=\"40\" text=\"{a l0}a{/a} {a l1}b{/a} "
      L"{a l2}c{/a} {a l3}d{/a} {a l4}e{/a}\"/></VerticalLayout>");
  ASSERT_TRUE(w.Open(300, 40));
  auto* text = w.Find<CTextUI>(L"t");
  struct Case {
    bool use;
    int max;
    int clickable;
  };
  // The cap counts only when switched on, and it cannot add links: with five in the text, a cap of
  // 3 leaves 3, a cap of 3000 leaves 5, and a cap of 3 that is switched off leaves 5.
  for (const Case& c :
       {Case{false, 0, 5}, Case{true, 3, 3}, Case{true, 3000, 5}, Case{false, 3, 5}}) {
    text->SetUseMaxLink(c.use, c.max);
    w.GetHWND()->grab();
    EXPECT_EQ(text->GetLinkCount(), c.clickable) << c.use << " " << c.max;
  }
  w.notes.clear();
  // The fourth link still sits where it was drawn, but a click on it is plain text.
  text->SetUseMaxLink(false, 0);
  w.GetHWND()->grab();
  // The fourth link's place is read with the cap off, while that link still counts; the cap then
  // goes on and the text is painted again before the click.
  const RECT fourth = text->GetLinkRect(3);
  text->SetUseMaxLink(true, 3);
  w.GetHWND()->grab();
  Click(w.GetHWND(), (fourth.left + fourth.right) / 2, (fourth.top + fourth.bottom) / 2);
  EXPECT_TRUE(Types(w).empty());
  // The third link, index 2, is the last one within a cap of 3 and must still answer, which shows
  // that the limit does not cut one too many.
  const RECT third = text->GetLinkRect(2);
  Click(w.GetHWND(), (third.left + third.right) / 2, (third.top + third.bottom) / 2);
  ASSERT_EQ(Types(w), (std::vector<std::wstring>{L"link:t"}));
  EXPECT_EQ(w.notes.back().wParam, 2u);
}

TEST(Events, WindowAndControlTimersFireUntilKilled) {
  TestWindow w(L"<VerticalLayout><Control name=\"c\"/></VerticalLayout>");
  ASSERT_TRUE(w.Open(50, 50));
  std::vector<WPARAM> controlTimers;
  CControlUI* c = w.Find<CControlUI>(L"c");
  // A control's timer arrives as an event on the control with the timer's id in wParam, whereas
  // the window's own timer is recorded in the window's timers.
  c->OnEvent += [&](void* p) {
    auto* e = static_cast<TEventUI*>(p);
    if (e->Type == UIEVENT_TIMER) controlTimers.push_back(e->wParam);
    return true;
  };
  w.SetTimer(10001, 1);
  w.pm.SetTimer(c, 100001, 1);
  // Waiting for two ticks of each shows that the timers repeat rather than fire once.
  ASSERT_TRUE(duitest::RunUntil([&] { return w.timers.size() >= 2 && controlTimers.size() >= 2; }));
  EXPECT_EQ(w.timers[0], 10001);
  EXPECT_EQ(controlTimers[0], 100001u);
  EXPECT_TRUE(w.KillTimer(10001));
  // A second kill of the same id finds nothing and says so.
  EXPECT_FALSE(w.KillTimer(10001));
  EXPECT_TRUE(w.pm.KillTimer(c, 100001));
  const size_t seen = w.timers.size();
  // Runs the loop for 20 ms, time enough for a 1 ms timer to tick again if it were still alive.
  QEventLoop settle;
  QTimer::singleShot(20, &settle, &QEventLoop::quit);
  settle.exec();
  EXPECT_EQ(w.timers.size(), seen);
}

TEST(Events, ModalLoopReturnsTheCloseResultAndReEnablesTheOwner) {
  TestWindow owner(L"<Control/>");
  ASSERT_TRUE(owner.Open(100, 100));
  TestWindow popup(L"<Control/>");
  ASSERT_TRUE(popup.Create(owner.GetHWND(), L"pop", WS_POPUP, 0, 0, 0, 50, 50));
  bool ownerDisabledDuring = false;
  // Has to be queued before ShowModal, which does not return until the popup closes: the callback
  // runs inside the modal loop, sees the owner disabled there and ends the loop with 42.
  QTimer::singleShot(0, [&] {
    ownerDisabledDuring = !IsWindowEnabled(owner.GetHWND());
    popup.Close(42);
  });
  EXPECT_EQ(popup.ShowModal(), 42u);
  EXPECT_TRUE(ownerDisabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));
  EXPECT_FALSE(IsWindow(popup.GetHWND()));
}

// A control that opens a modal box the moment the button goes down, as a tree row does.
class OpensBoxOnPress : public CControlUI {
 public:
  std::function<void()> onPress;
  // The callback runs before the base class handles the press, so a modal box opened in it runs
  // its whole loop while the button-down is still being delivered.
  void DoEvent(TEventUI& event) override {
    if (event.Type == UIEVENT_BUTTONDOWN && onPress) onPress();
    CControlUI::DoEvent(event);
  }
};

// Closes itself with 7 on any click note, a result that tells a real click from the 0 used by the
// test's fallback close. The base class goes first so that the note is recorded before the window
// closes.
class CloseOnClick : public TestWindow {
 public:
  using TestWindow::TestWindow;
  void Notify(TNotifyUI& msg) override {
    TestWindow::Notify(msg);
    if (msg.sType == DUI_MSGTYPE_CLICK) Close(7);
  }
};

TEST(Events, AModalBoxOpenedOnButtonDownTakesTheClicksAndTheOwnerKeepsNoCapture) {
  TestWindow owner(
      L"<HorizontalLayout name=\"root\"><Button name=\"other\" width=\"50\"/>"
      L"</HorizontalLayout>");
  ASSERT_TRUE(owner.Open(200, 100));
  auto* row = new OpensBoxOnPress;
  ASSERT_TRUE(owner.Find<CContainerUI>(L"root")->Add(row));
  // Gives the row added just now its place; CenterOf below needs it.
  owner.pm.UpdateLayout();
  UINT result = 0;
  // Starts as the opposite of what is expected, so the test fails if the callback that sets it
  // does not run.
  bool ownerCapturedDuring = true;
  QPointer<QWidget> grabberDuring;
  bool boxIgnoredTheClick = false;
  row->onPress = [&] {
    CloseOnClick box(L"<HorizontalLayout><Button name=\"ok\"/></HorizontalLayout>");
    // A failed ASSERT leaves just this lambda, not the test; result then stays 0 and the check for
    // 7 reports it.
    ASSERT_TRUE(box.Create(owner.GetHWND(), L"box", WS_POPUP, 0, 0, 0, 80, 40));
    QTimer::singleShot(0, [&] {
      // The user lets go of the button, then clicks the box.
      const QPoint at = duitest::CenterOf(row);
      duitest::Release(owner.GetHWND(), at.x(), at.y());
      ownerCapturedDuring = owner.pm.IsCaptured();
      grabberDuring = QWidget::mouseGrabber();
      box.pm.UpdateLayout();
      ClickControl(box.GetHWND(), box.Find<CControlUI>(L"ok"));
      // A box that missed the click is closed here, so that the test ends either way.
      boxIgnoredTheClick = IsWindow(box.GetHWND());
      if (boxIgnoredTheClick) box.Close(0);
    });
    result = box.ShowModal();
  };
  const QPoint at = duitest::CenterOf(row);
  // Does not return until the box is closed, because the row opens it from within the press. The
  // checks below therefore see the values gathered during the modal loop.
  duitest::Press(owner.GetHWND(), at.x(), at.y());
  EXPECT_FALSE(boxIgnoredTheClick);
  EXPECT_EQ(result, 7u);
  EXPECT_FALSE(ownerCapturedDuring);
  EXPECT_EQ(grabberDuring, nullptr);
  EXPECT_FALSE(owner.pm.IsCaptured());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // The owner takes clicks again afterwards.
  owner.notes.clear();
  ClickControl(owner.GetHWND(), owner.Find<CControlUI>(L"other"));
  EXPECT_EQ(Types(owner, L"click"), (std::vector<std::wstring>{L"click:other"}));
}

TEST(Events, PostedMessagesArriveLaterSentOnesAtOnce) {
  TestWindow w(L"<Control/>");
  ASSERT_TRUE(w.Open(10, 10));
  w.messages.clear();
  w.PostMessage(WM_USER + 1);
  w.SendMessage(WM_USER + 2);
  // Though posted first, WM_USER + 1 is still missing here: a sent message is handled before
  // SendMessage returns, a posted one waits for the loop.
  EXPECT_EQ(w.messages, (std::vector<UINT>{WM_USER + 2}));
  // Searches afresh at each call, since the list may grow and move its storage while the loop
  // runs, and other messages may arrive in between.
  auto posted = [&] { return std::find(w.messages.begin(), w.messages.end(), WM_USER + 1); };
  ASSERT_TRUE(duitest::RunUntil([&] { return posted() != w.messages.end(); }));
  EXPECT_EQ(w.messages[0], WM_USER + 2);
}

TEST(Events, DroppedFilesArriveAsFullPaths) {
  TestWindow w(L"<Control/>");
  ASSERT_TRUE(w.Open(100, 100));
  w.DragAcceptFiles(true);
  // 5 + 300 + 4 = 309 characters, more than the 260 of Windows' MAX_PATH, so a path cut to a
  // buffer of that size would show.
  const QString longName = QStringLiteral("/tmp/") + QString(300, QLatin1Char('a')) + ".mp4";
  QMimeData mime;
  mime.setUrls(
      {QUrl::fromLocalFile(QStringLiteral("/tmp/音频 1.mp3")), QUrl::fromLocalFile(longName)});
  // The window system's order: enter, then drop.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.GetHWND(), &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.GetHWND(), &drop);
  ASSERT_TRUE(w.GetHWND()->acceptDrops());
  ASSERT_EQ(w.drops.size(), 1u);
  ASSERT_EQ(w.drops[0].size(), 2u);
  EXPECT_EQ(w.drops[0][0], L"/tmp/音频 1.mp3");
  EXPECT_EQ(w.drops[0][1], longName.toStdWString());
}

TEST(Events, TabSelectNotifiesNewAndOld) {
  TestWindow w(L"<TabLayout name=\"tab\"><Control/><Control/></TabLayout>");
  ASSERT_TRUE(w.Open(10, 10));
  w.Find<CTabLayoutUI>(L"tab")->SelectItem(1);
  ASSERT_EQ(Types(w, L"tabselect").size(), 1u);
  // The new page is in wParam and the old one in lParam; the old one is 0 because the first page
  // is selected when the window opens.
  EXPECT_EQ(w.notes.back().wParam, 1u);
  EXPECT_EQ(w.notes.back().lParam, 0);
}

// Notes whether the control was already gone when the button-up had been handled.
class NotesDestroyedByButtonUp : public TestWindow {
 public:
  using TestWindow::TestWindow;
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    // The base class handles the message first, the click and its notification included, so the
    // flag read afterwards tells whether the control was deleted within that handling.
    const LRESULT r = TestWindow::HandleMessage(msg, w, l);
    if (msg == WM_LBUTTONUP) destroyedByButtonUp = *destroyed;
    return r;
  }
  // Must be set before the first button-up reaches the window, as it is read there without a null
  // check.
  bool* destroyed = nullptr;
  // Starts true, so a false at the end also proves that a button-up came through.
  bool destroyedByButtonUp = true;
};

TEST(Events, ControlRemovedFromItsOwnClickIsDeletedAfterwards) {
  NotesDestroyedByButtonUp w(
      L"<HorizontalLayout name=\"h\"><Button name=\"a\"/></HorizontalLayout>");
  ASSERT_TRUE(w.Open(100, 30));
  bool destroyed = false;
  w.destroyed = &destroyed;
  CControlUI* a = w.Find<CControlUI>(L"a");
  a->OnDestroy += [&](void*) {
    destroyed = true;
    return true;
  };
  // Removes the button from inside its own notification, while its click handling is still on the
  // stack. Deleting it at once would let that code return into a freed object.
  a->OnNotify += [&](void*) {
    w.Find<CContainerUI>(L"h")->Remove(a);
    return true;
  };
  ClickControl(w.GetHWND(), a);
  EXPECT_FALSE(w.destroyedByButtonUp);
  // The button can no longer be found by name as soon as the click is over; its deletion follows
  // once the loop runs.
  EXPECT_EQ(w.pm.FindControl(L"a"), nullptr);
  ASSERT_TRUE(duitest::RunUntil([&] { return destroyed; }));
}

}  // namespace

namespace {

// A window object kept after its window is gone (owned by its caller rather than deleting
// itself): the host widget is deleted on the loop meanwhile and must not be touched again.
TEST(Events, AWindowObjectMayOutliveItsDestroyedHost) {
  auto window = std::make_unique<TestWindow>(L"<Window><Button name=\"b\"/></Window>");
  ASSERT_TRUE(window->Open(100, 60));
  // A QPointer turns null when its widget is deleted, which makes the host's end visible without
  // touching it.
  QPointer<QWidget> host = window->GetHWND();
  window->DestroyWindow();
  // Carries out the pending deferred deletions now, so that the host is gone before the window
  // object is destroyed below.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(host.isNull());
  window.reset();
}

}  // namespace
