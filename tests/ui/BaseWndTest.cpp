/*
 * Covers the base window and the custom control factory, from pure geometry up to live windows.
 * Hit testing, maximised bounds and drag restore are checked as tables of plain rectangles without
 * a window. The fixture tests write skins to a temporary folder, create windows from them and
 * drive them with messages, simulated input or window system state changes. State changes made by
 * the window system arrive later, so those tests poll until the window has caught up before they
 * compare. The paint manager, UIMgr, the compositing override and the control factory are
 * process-wide, so what a test changes there can reach the next one.
 */
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <cwctype>
#include <fstream>
#include <functional>
#include <memory>

#include "duilib/TestWindow.h"
#include "duilib/UIComposition.h"
#include "duilib/UIControl.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UIWindowHost.h"
#include "ui/BasePopWnd.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

// NcHitTest needs no window. The size box is tried first, and only when not zoomed: for 398,2 the
// x is past 400-4 = 396 and the y is under 4, hence HTTOPRIGHT. Inside the caption the class of
// the control under the point decides, and a null class, meaning no control, counts as client
// area.
TEST(BaseWndHitTest, SizeBoxThenCaptionThenControlClass) {
  const RECT client{0, 0, 400, 300};
  const RECT box{4, 4, 4, 4};
  // The bottom value is the caption's height, so rows 0 to 39 belong to it.
  const RECT caption{0, 0, 0, 40};
  struct Case {
    POINT pt;
    bool zoomed;
    const wchar_t* cls;
    int expected;
  };
  const Case cases[] = {
      {{1, 1}, false, nullptr, HTTOPLEFT},
      {{200, 1}, false, nullptr, HTTOP},
      {{398, 2}, false, nullptr, HTTOPRIGHT},
      {{1, 299}, false, nullptr, HTBOTTOMLEFT},
      {{200, 299}, false, nullptr, HTBOTTOM},
      {{399, 299}, false, nullptr, HTBOTTOMRIGHT},
      {{1, 150}, false, nullptr, HTLEFT},
      {{399, 150}, false, nullptr, HTRIGHT},
      // Maximised windows do not size: the corner falls to the caption.
      {{1, 1}, true, L"LabelUI", HTCAPTION},
      {{100, 20}, false, L"LabelUI", HTCAPTION},
      {{100, 20}, false, L"HorizontalLayoutUI", HTCAPTION},
      {{100, 20}, false, L"ButtonUI", HTCLIENT},
      {{100, 20}, false, L"OptionUI", HTCLIENT},
      {{100, 20}, false, L"EditUI", HTCLIENT},
      {{100, 20}, false, nullptr, HTCLIENT},
      {{100, 40}, false, L"LabelUI", HTCLIENT},  // caption bottom is exclusive
      {{100, 150}, false, L"LabelUI", HTCLIENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseWnd::NcHitTest(c.pt, client, box, caption, c.zoomed, c.cls), c.expected)
        << c.pt.x << "," << c.pt.y << " zoomed " << c.zoomed;
  }
}

// The position is relative to the monitor's own corner, not to the desktop. In the last row the
// work area starts at 1980 on a monitor starting at 1920, so x is 60 and the width is 3840-1980 =
// 1860.
TEST(BaseWndMinMax, MaximisedRectIsTheWorkAreaOfItsOwnMonitor) {
  struct Case {
    RECT monitor;
    RECT work;
    POINT pos;
    POINT size;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, {0, 0}, {1920, 1040}},
      // A secondary monitor left of the primary with a panel at its top keeps the panel free.
      {{-1280, 0, 0, 1024}, {-1280, 32, 0, 1024}, {0, 32}, {1280, 992}},
      {{1920, -200, 3840, 880}, {1980, -200, 3840, 880}, {60, 0}, {1860, 1080}},
  };
  for (const Case& c : cases) {
    // Nothing is put into mmi beforehand, so the values checked below are ones that FillMinMaxInfo
    // has written.
    MINMAXINFO mmi;
    BaseWnd::FillMinMaxInfo(c.monitor, c.work, {600, 400}, mmi);
    EXPECT_EQ(mmi.ptMaxPosition.x, c.pos.x);
    EXPECT_EQ(mmi.ptMaxPosition.y, c.pos.y);
    EXPECT_EQ(mmi.ptMaxSize.x, c.size.x);
    EXPECT_EQ(mmi.ptMaxSize.y, c.size.y);
    EXPECT_EQ(mmi.ptMaxTrackSize.x, c.size.x);
    EXPECT_EQ(mmi.ptMinTrackSize.x, 600);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 400);
  }
}

// Skins refer to these classes by string, so a changed spelling breaks the lookup. CreateControl
// is not checked for the known names, because its result depends on whether a creator has been
// set.
TEST(CustomCtrlBuildCallback, KnowsItsClassesExactly) {
  auto* cb = CustomCtrlBuildCallback::Instance();
  EXPECT_EQ(cb, CustomCtrlBuildCallback::Instance());
  // The spelling DocTranslatetPage is the registered one; DocTranslatePage is among the refused
  // names below.
  const std::wstring classes[] = {L"CefBrowserCtrl",     L"RkList",
                                  L"TextToAudioEditUI",  L"TextToAudioPage",
                                  L"AudioToTextPage",    L"VideoToAudioPage",
                                  L"VideoToTextPage",    L"TaskCenterPage",
                                  L"ImageOcrTextPage",   L"ImageTranslatePage",
                                  L"TextTranslatePage",  L"DocTranslatetPage",
                                  L"VideoDubbingPage",   L"UIMusicWav",
                                  L"VlcMediaPlayerCtrl", L"TimeAxisUI"};
  for (const std::wstring& name : classes) {
    EXPECT_TRUE(CustomCtrlBuildCallback::IsCustomClass(name.c_str())) << name;
    // Only the exact spelling counts: the same name in other letter cases is not ours.
    std::wstring lower = name;
    std::wstring upper = name;
    // The listed names all mix upper and lower case, so neither converted form can equal the
    // original.
    for (wchar_t& ch : lower) ch = static_cast<wchar_t>(std::towlower(ch));
    for (wchar_t& ch : upper) ch = static_cast<wchar_t>(std::towupper(ch));
    EXPECT_FALSE(CustomCtrlBuildCallback::IsCustomClass(lower.c_str())) << lower;
    EXPECT_FALSE(CustomCtrlBuildCallback::IsCustomClass(upper.c_str())) << upper;
    EXPECT_EQ(cb->CreateControl(lower.c_str()), nullptr) << lower;
  }
  // An unknown or empty name must give a null control rather than some default one.
  for (const wchar_t* name : {L"rklist", L"RKLIST", L"DocTranslatePage", L"Button", L""}) {
    EXPECT_FALSE(CustomCtrlBuildCallback::IsCustomClass(name));
    EXPECT_EQ(cb->CreateControl(name), nullptr);
  }
}

// Skins written at test time into a folder the paint manager reads.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    Write("Main.xml",
          "<Window size=\"400,300\" caption=\"0,0,0,40\"><VerticalLayout>"
          "<Button name=\"btn\" height=\"40\"/><Label name=\"lbl\"/></VerticalLayout></Window>");
    Write("Pop/Pop.xml",
          "<Window size=\"200,100\"><VerticalLayout><Button name=\"btn_close\" "
          "height=\"30\"/></VerticalLayout></Window>");
    // The VerticalLayout is never closed, so this skin cannot be parsed and Create has to fail.
    Write("Bad.xml", "<Window><VerticalLayout></Window>");
    // The program's page tests set the package base folder for every test: these skins have none.
    CPaintManagerUI::SetResourceZipBaseDepth(L"");
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    // Other tests of this program read the real skins from their sub-folder.
    CPaintManagerUI::SetResourceZipBaseDepth(L"");
  }
  void TearDown() override {
    // A case that turned compositing off and then failed must not leave it off for the next.
    OverrideCompositionEnabled(-1);
    // UIMgr shares ownership of the main window, so it is released before the paint manager is
    // ended.
    UIMgr::Instance().SetMainWnd(nullptr, nullptr);
    CPaintManagerUI::Term();
  }
  // Takes a path relative to the temporary folder, with forward slashes.
  void Write(const std::string& name, const std::string& text) {
    // An output stream does not create folders. The section call drops the last part, so
    // "Pop/Pop.xml" gives "Pop", while "Main.xml" gives an empty path and needs no folder.
    QDir(_dir.path()).mkpath(QString::fromStdString(name).section('/', 0, -2));
    std::ofstream(_dir.path().toStdString() + "/" + name) << text;
  }
  QTemporaryDir _dir;
};

// Records what reaches its handlers, so tests can compare the order and content of messages.
class MainTestWnd : public BaseWnd {
 public:
  MainTestWnd() {
    SetClassAndTitle(L"MainTestClass", L"主窗口");
    _skinPath = L"Main.xml";
  }
  // Call it before Create, which loads the skin.
  void SetSkin(const wchar_t* skin) { _skinPath = skin; }
  // The first number tells who saw the message: 1 for a hook, 0 for the window's own handler.
  std::vector<std::pair<int, UINT>> seen;
  int dropCalls = 0;
  std::vector<std::wstring> dropped;

 protected:
  LRESULT OnTimer(UINT, WPARAM, LPARAM, bool& handled) override {
    seen.push_back({0, WM_TIMER});
    handled = true;
    return 0;
  }
  LRESULT OnDropFiles(const std::vector<std::wstring>& files, bool&) override {
    ++dropCalls;
    // Keeps a copy, because the list belongs to the sender of the message.
    dropped = files;
    return 0;
  }
};

class PopTestWnd : public BasePopWnd {
 public:
  // The file is written as "Pop/Pop.xml" but asked for with a backslash, so the pop-up tests also
  // depend on skin paths accepting that separator.
  explicit PopTestWnd(const wchar_t* skin = L"Pop\\Pop.xml") {
    SetClassAndTitle(L"PopTestClass", L"弹窗");
    _skinPath = skin;
    _style = 0x80000080;
  }
};

TEST_F(WindowTest, HooksSeeEveryMessageFirstAndTheFirstKeyWins) {
  MainTestWnd w;
  std::vector<UINT> hookA;
  int hookB = 0;
  int key = 0;
  // Added before Create, so that WM_CREATE can be the first message it sees. On a timer it also
  // logs into the window's own list, which puts hook and handler in one sequence.
  w.AddMessageHook(&key, [&](HWND, UINT m, WPARAM, LPARAM) {
    hookA.push_back(m);
    if (m == WM_TIMER) w.seen.push_back({1, m});
  });
  // Neither of these may take effect: the key is already in use, and a null key is refused. A
  // single call to either would make hookB non-zero.
  w.AddMessageHook(&key, [&](HWND, UINT, WPARAM, LPARAM) { ++hookB; });
  w.AddMessageHook(nullptr, [&](HWND, UINT, WPARAM, LPARAM) { ++hookB; });
  ASSERT_TRUE(w.Create(nullptr));
  EXPECT_EQ(hookA.front(), static_cast<UINT>(WM_CREATE));
  w.SendMessage(WM_TIMER, 5, 0);
  EXPECT_EQ(w.seen, (std::vector<std::pair<int, UINT>>{{1, WM_TIMER}, {0, WM_TIMER}}));
  EXPECT_EQ(hookB, 0);
  w.CloseWindow(0);
}

TEST_F(WindowTest, HooksSeeWindowPosChangingWithTheNewRectangleBeforeTheMove) {
  MainTestWnd w;
  std::vector<RECT> announced;
  std::vector<RECT> before;
  int key = 0;
  // The position structure is valid only during the call, so its values are copied out. It carries
  // a size, not a far corner: 30 + 420 gives the right edge 450, and 40 + 320 the bottom 360.
  w.AddMessageHook(&key, [&](HWND, UINT m, WPARAM, LPARAM l) {
    if (m != WM_WINDOWPOSCHANGING) return;
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
    announced.push_back({pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy});
    // Reading the window's rectangle inside the hook shows that the move has not happened yet.
    before.push_back(w.GetWindowRect());
  });
  ASSERT_TRUE(w.Create(nullptr, 10, 20));
  // Forgets anything announced during creation, so the count covers the one move below.
  announced.clear();
  before.clear();
  w.MoveWindow(30, 40, 420, 320);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0], (RECT{30, 40, 450, 360}));
  EXPECT_EQ(before[0], (RECT{10, 20, 410, 320}));
  EXPECT_EQ(w.GetWindowRect(), (RECT{30, 40, 450, 360}));
  w.CloseWindow(0);
}

TEST_F(WindowTest, DropsReachOnDropFilesOnlyWithFiles) {
  MainTestWnd w;
  ASSERT_TRUE(w.Create(nullptr));
  std::vector<std::wstring> none;
  // The message parameter points to a vector of paths, which has to outlive the call. An empty one
  // must not reach the handler.
  w.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&none), 0);
  EXPECT_EQ(w.dropCalls, 0);
  // The length is 5 + 400 + 4 = 409 characters, well over the classic path limit.
  const std::wstring longPath = L"/tmp/" + std::wstring(400, L'x') + L".wav";
  std::vector<std::wstring> files{L"/tmp/a.mp3", longPath};
  w.SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&files), 0);
  EXPECT_EQ(w.dropCalls, 1);
  EXPECT_EQ(w.dropped, files);  // no 259-character cut
}

TEST_F(WindowTest, SkinThatFailsMakesCreateFalseAndNoLoop) {
  PopTestWnd pop(L"Bad.xml");
  pop.ShowPopupCentered(nullptr, 1);  // returns at once: no window, no loop
  // Holds whether the window was never created or merely has no handle left.
  EXPECT_FALSE(pop.IsCreated() && pop.GetHWND());
  EXPECT_TRUE(UIMgr::Instance().GetPopWnds().empty());
}

TEST_F(WindowTest, PopupWithNullParentIsOwnedByTheMainWindowWhichWaitsDisabled) {
  auto main = std::make_shared<MainTestWnd>();
  ASSERT_TRUE(main->Create(nullptr));
  main->ShowWindow(true, true);
  // A pop-up shown with a null parent takes its owner from here, so this has to come before the
  // show call.
  UIMgr::Instance().SetMainWnd(main, nullptr);
  PopTestWnd pop;
  bool mainDisabled = false;
  bool registered = false;
  HWND owner = nullptr;
  // Queued before the show call, so it fires inside the pop-up's own loop, the first one to run.
  // Owner and list entry are sampled there, since after the show call the list is empty again.
  QTimer::singleShot(0, [&] {
    mainDisabled = !IsWindowEnabled(main->GetHWND());
    registered = UIMgr::Instance().GetPopWnds().size() == 1;
    owner = pop.GetOwner();
    // The skin's close button closes the pop-up with 1.
    CControlUI* close = pop.GetPaintManager().FindControl(L"btn_close");
    ASSERT_TRUE(close);
    // Sends the notification straight from the paint manager, without a mouse event, so only the
    // reaction to the button is tested.
    pop.GetPaintManager().SendNotify(close, DUI_MSGTYPE_CLICK);
  });
  pop.ShowPopupCentered(nullptr, 1);
  EXPECT_TRUE(mainDisabled);
  EXPECT_TRUE(registered);
  EXPECT_EQ(owner, main->GetHWND());
  // The show call has returned, so the owner must accept input again.
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  EXPECT_EQ(pop.GetModalResult(), 1u);
  EXPECT_TRUE(pop.IsClosing());
  EXPECT_TRUE(UIMgr::Instance().GetPopWnds().empty());
  main->CloseWindow(0);
}

TEST_F(WindowTest, ApplicationQuitInsideAPopupEndsBothLoops) {
  PopTestWnd pop;
  bool popupReturned = false;
  // The outer timer fires in the application's loop. The inner one is queued before the pop-up
  // opens and so fires in the nested loop; the exit there must end that loop first and then the
  // application's, with 7 as the result.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    pop.ShowPopupCentered(nullptr, 1);
    popupReturned = true;
  });
  EXPECT_EQ(QApplication::exec(), 7);
  EXPECT_TRUE(popupReturned);
  // The quit ended the loop without ClosePopup, so the pop-up is closed here and leftover events
  // are delivered before it goes out of scope.
  pop.ClosePopup(0);
  QEventLoop drain;
  QTimer::singleShot(0, &drain, &QEventLoop::quit);
  drain.exec();
}

// Without a window manager a minimise does nothing, yet Qt counts the window as minimised
// until it is shown normally again; a maximise then must still cut the corners at the new size,
// or the window is clipped to its old shape.
TEST_F(WindowTest, TheShapeFollowsTheSizeAfterAMinimiseThatDidNothing) {
  Write("Round.xml", "<Window size=\"400,300\" roundcorner=\"12,12\"><VerticalLayout/></Window>");
  // With compositing off the window's shape is its mask, which is what this test reads.
  OverrideCompositionEnabled(0);
  MainTestWnd w;
  w.SetSkin(L"Round.xml");
  ASSERT_TRUE(w.Create(nullptr));
  w.ShowWindow(true, true);
  ASSERT_TRUE(w.GetHWND()->mask().contains(QPoint(390, 150)));
  ASSERT_FALSE(w.GetHWND()->mask().contains(QPoint(0, 0)));
  w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  const QSize size = w.GetHWND()->size();
  // The points below prove something only if the window really grew beyond the skin's 400x300.
  ASSERT_GT(size.width() * size.height(), 400 * 300);
  // The right edge and the bottom corner of the new size are inside the shape.
  EXPECT_TRUE(w.GetHWND()->mask().contains(QPoint(size.width() - 2, size.height() / 2)));
  // 20 pixels in from both edges is clear of the 12-pixel rounding. A mask left at 400x300 would
  // not reach this point on a larger window.
  EXPECT_TRUE(w.GetHWND()->mask().contains(QPoint(size.width() - 20, size.height() - 20)));
  w.CloseWindow(0);
}

// One rule for where a click puts the keys, said by the skin. The title bar, its – □ ✕ and a
// tool bar's button ("clickfocus" false), a label and blank space take none: the keys stay in
// the field, which still shows its caret (it has Qt's focus) and gets what is typed next. A
// field or an ordinary button takes them; a button whose "clickfocus" names the field gives
// them to it.
TEST_F(WindowTest, AClickTakesTheKeysOnlyToWhatTakesKeys) {
  Write("Keys.xml",
        "<Window size=\"400,300\" caption=\"0,0,0,40\" sizebox=\"4,4,4,4\"><VerticalLayout>"
        "<HorizontalLayout name=\"title\" height=\"40\"><Label name=\"lbl_title\" text=\"标题\" "
        "width=\"80\"/><Control/><Button name=\"btn_min\" clickfocus=\"false\" width=\"30\" "
        "text=\"–\"/><Button name=\"btn_max\" clickfocus=\"false\" width=\"30\" text=\"□\"/>"
        "<Button name=\"btn_close\" clickfocus=\"false\" width=\"30\" text=\"✕\"/>"
        "</HorizontalLayout>"
        "<RichEdit name=\"editor\" height=\"100\" multiline=\"true\"/>"
        "<HorizontalLayout height=\"30\"><Label name=\"lbl\" text=\"说明\" width=\"60\"/>"
        "<Button name=\"btn_tool\" clickfocus=\"false\" text=\"清空\" width=\"60\"/>"
        "<Control name=\"blank\"/><Button name=\"btn_ok\" text=\"OK\" width=\"60\"/>"
        "<Button name=\"btn_clear\" clickfocus=\"editor\" text=\"清空\" width=\"60\"/>"
        "</HorizontalLayout><Control/></VerticalLayout></Window>");
  MainTestWnd w;
  w.SetSkin(L"Keys.xml");
  ASSERT_TRUE(w.Create(nullptr));
  w.ShowWindow(true, true);
  w.GetHWND()->activateWindow();
  // Activation comes from the window system with a delay, and a widget in an inactive window does
  // not have Qt's focus.
  ASSERT_TRUE(duitest::RunUntil([&] { return w.GetHWND()->isActiveWindow(); }));
  CPaintManagerUI& pm = w.GetPaintManager();
  pm.UpdateLayout();
  // The cast relies on the skin declaring the editor as a RichEdit; FindControl returns just the
  // base type.
  auto* editor = static_cast<CRichEditUI*>(pm.FindControl(L"editor"));
  ASSERT_TRUE(editor);
  duitest::ClickControl(w.GetHWND(), editor);
  // The starting point for the table: the keys are in the field before the first click.
  ASSERT_TRUE(editor->GetTextEdit()->hasFocus());
  // Looked up at the moment of use, because a double click on the title bar can change the
  // window's size and move the controls.
  const auto at = [&](const wchar_t* name) { return duitest::CenterOf(pm.FindControl(name)); };
  // At the skin's size, x = 200 lies between the 80-wide label and the three 30-wide buttons that
  // start at 310, so it hits the blank part of the title bar. The rows run one after another on
  // the same window.
  const struct {
    const char* what;
    std::function<void()> click;
  } clicks[] = {
      {"the title", [&] { duitest::Click(w.GetHWND(), at(L"lbl_title").x(), 20); }},
      {"the title bar's blank", [&] { duitest::Click(w.GetHWND(), 200, 20); }},
      {"a double click on the title bar", [&] { duitest::DoubleClick(w.GetHWND(), 200, 20); }},
      {"–", [&] { duitest::ClickControl(w.GetHWND(), pm.FindControl(L"btn_min")); }},
      {"□", [&] { duitest::ClickControl(w.GetHWND(), pm.FindControl(L"btn_max")); }},
      {"a label", [&] { duitest::ClickControl(w.GetHWND(), pm.FindControl(L"lbl")); }},
      {"blank space", [&] { duitest::ClickControl(w.GetHWND(), pm.FindControl(L"blank")); }},
      {"a tool bar's button",
       [&] { duitest::ClickControl(w.GetHWND(), pm.FindControl(L"btn_tool")); }},
      {"the right button on a field's neighbour",
       [&] {
         const QPoint p = at(L"btn_ok");
         duitest::RightClick(w.GetHWND(), p.x(), p.y());
       }},
  };
  std::wstring typed;
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.what);
    c.click();
    // There are two focuses, the paint manager's and Qt's. Both must stay with the field, as the
    // second one gives the caret.
    EXPECT_EQ(pm.GetFocus(), editor);
    EXPECT_TRUE(editor->GetTextEdit()->hasFocus()) << "no caret: typing would be lost";
    duitest::KeyClick(w.GetHWND(), Qt::Key_A);
    // The text grows by one letter per row, so a lost key shows up in the row that lost it: after
    // the third click the field must hold "aaa".
    typed += L"a";
    EXPECT_EQ(std::wstring(editor->GetText()), typed);
  }
  // An ordinary button takes the focus away, which also sets up the next step, where a button has
  // to hand it back.
  duitest::ClickControl(w.GetHWND(), pm.FindControl(L"btn_ok"));
  EXPECT_EQ(pm.GetFocus(), pm.FindControl(L"btn_ok"));
  EXPECT_FALSE(editor->GetTextEdit()->hasFocus());
  duitest::ClickControl(w.GetHWND(), pm.FindControl(L"btn_clear"));
  EXPECT_EQ(pm.GetFocus(), editor);
  EXPECT_TRUE(editor->GetTextEdit()->hasFocus()) << "no caret after the button naming the field";
  // The focus was moved by mouse, so the cue for keyboard navigation must stay hidden.
  EXPECT_FALSE(pm.Navigator().IsCueShown());
  duitest::KeyClick(w.GetHWND(), Qt::Key_B);
  EXPECT_EQ(std::wstring(editor->GetText()), typed + L"b");
  w.CloseWindow(0);
}

// A title bar as the program's windows have it: □ and ❐ swapped by the command that changed the
// maximised state.
class ZoomTestWnd : public MainTestWnd {
 public:
  ZoomTestWnd() { SetSkin(L"Zoom.xml"); }
  // Both buttons are checked, so a title bar showing both or neither is neither state.
  bool ShowsRestore() {
    return Find(L"btn_restore")->IsVisible() && !Find(L"btn_max")->IsVisible();
  }
  bool ShowsMaximise() {
    return Find(L"btn_max")->IsVisible() && !Find(L"btn_restore")->IsVisible();
  }
  // Commands in order of arrival with the low four bits masked off, so they compare equal to the
  // SC_ constants.
  std::vector<WPARAM> commands;

 protected:
  // The state is read on both sides of the base call, which does the actual change. On a maximise,
  // before is false, so btn_max is hidden and btn_restore shown. A command that changes nothing
  // leaves the buttons alone.
  LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override {
    commands.push_back(wParam & 0xFFF0);
    const bool before = IsZoomed();
    const LRESULT result = BaseWnd::OnSysCommand(uMsg, wParam, lParam, handled);
    if (before != IsZoomed()) {
      Find(L"btn_max")->SetVisible(before);
      Find(L"btn_restore")->SetVisible(!before);
    }
    return result;
  }

 private:
  // Callers use the result without a null check, so the skin must contain both buttons.
  CControlUI* Find(const wchar_t* name) { return _pm.FindControl(name); }
};

class ZoomTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base class comes first: it checks the temporary folder and sets the skin path.
    WindowTest::SetUp();
    Write("Zoom.xml",
          "<Window size=\"400,300\" caption=\"0,0,0,40\" sizebox=\"4,4,4,4\"><VerticalLayout>"
          "<HorizontalLayout height=\"40\"><Control/><Button name=\"btn_max\" width=\"30\"/>"
          "<Button name=\"btn_restore\" width=\"30\" visible=\"false\"/></HorizontalLayout>"
          "<Control/></VerticalLayout></Window>");
  }
  // Shown at 100,80, its normal rectangle; the work area the maximised window fills.
  void Open(ZoomTestWnd& w) {
    ASSERT_TRUE(w.Create(nullptr));
    // Placed before it is shown, so that this is the rectangle a later restore has to bring back.
    w.MoveWindow(100, 80, 400, 300);
    w.ShowWindow(true, false);
    // Filled here and empty until then, so a test has to call Open before it reads the work area.
    _work = w.GetHWND()->screen()->availableGeometry();
  }
  // The window manager's own maximise or restore (its keys, its menu, a snap to the top edge):
  // the window system changes the state, and the program hears of it afterwards.
  static void ByWindowManager(ZoomTestWnd& w, Qt::WindowStates state) {
    // Goes through the QWindow rather than the widget, so the widget learns of the change by
    // event. The handle exists only once the window has been created.
    w.GetHWND()->windowHandle()->setWindowStates(state);
  }
  QRect _work;
};

TEST_F(ZoomTest, WhatTheWindowManagerMaximisesTheTitleBarAndTheRestoreCommandRestore) {
  ZoomTestWnd w;
  Open(w);
  const QRect normal(100, 80, 400, 300);
  ASSERT_EQ(w.GetHWND()->geometry(), normal);
  const struct {
    const char* what;
    std::function<void()> restore;
  } ways[] = {
      {"a double click on the title bar", [&] { duitest::DoubleClick(w.GetHWND(), 200, 20); }},
      {"❐", [&] { w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0); }},
      {"the window manager", [&] { ByWindowManager(w, Qt::WindowNoState); }},
  };
  // The ways run on one window in turn, so each pass must leave it at its normal rectangle for the
  // next.
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    w.commands.clear();
    ByWindowManager(w, Qt::WindowMaximized);
    // The change is not there when the call returns, so the event loop is run until the window
    // reports it.
    ASSERT_TRUE(duitest::RunUntil([&] { return w.IsZoomed(); }));
    // A maximise from outside must be reported as exactly one command, the same one the title
    // bar's button would cause.
    EXPECT_EQ(w.commands, std::vector<WPARAM>{SC_MAXIMIZE});
    EXPECT_TRUE(w.ShowsRestore());
    EXPECT_EQ(w.GetHWND()->geometry(), _work);
    way.restore();
    // Waits for the geometry, not just the state flag, because the two may arrive at different
    // times.
    ASSERT_TRUE(duitest::RunUntil([&] { return w.GetHWND()->geometry() == normal; }));
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_FALSE(w.GetHWND()->isMaximized());
    EXPECT_TRUE(w.ShowsMaximise());
    EXPECT_EQ(w.commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE}));
  }
  w.CloseWindow(0);
}

// Maximised by hand (no window manager) or by the window manager, a drag of the title bar
// restores the window to its normal size with the spot taken under the pointer, wholly inside
// the work area, and the window then follows the pointer.
TEST_F(ZoomTest, ADragOfAMaximisedTitleBarRestoresTheWindowUnderThePointer) {
  for (const bool byWindowManager : {false, true}) {
    SCOPED_TRACE(byWindowManager ? "maximised by the window manager" : "maximised by hand");
    ZoomTestWnd w;
    Open(w);
    if (byWindowManager) {
      ByWindowManager(w, Qt::WindowMaximized);
    } else {
      w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    }
    ASSERT_TRUE(duitest::RunUntil([&] { return w.IsZoomed(); }));
    // The grab point is worked out from the work area, so the window must fill it before the
    // press.
    ASSERT_TRUE(duitest::RunUntil([&] { return w.GetHWND()->geometry() == _work; }));
    HWND h = w.GetHWND();
    // Three quarters across the caption; a step down and a step right.
    const QPoint grab = _work.topLeft() + QPoint(_work.width() * 3 / 4, 20);
    // The press takes window coordinates, so the window's position is subtracted from the global
    // point.
    duitest::Press(h, grab.x() - h->x(), grab.y() - h->y());
    const auto moveTo = [&](QPoint global) {
      QCursor::setPos(global);
      // Lets the window handle one pointer position before the next is set.
      QCoreApplication::processEvents();
    };
    // The first move takes the window out of its maximised state, and the second checks that it
    // goes on following the pointer.
    moveTo(grab + QPoint(10, 40));
    const QPoint drop = grab + QPoint(30, 90);
    moveTo(drop);
    // Converted with the window's present position, which has changed since the press.
    duitest::Release(h, drop.x() - h->x(), drop.y() - h->y());
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_TRUE(w.ShowsMaximise());
    const QRect now = h->geometry();
    EXPECT_EQ(now.size(), QSize(400, 300));
    // Three quarters of the 400-pixel width is 300, and the press was 20 below the top. In a
    // 1280-wide work area at 0,0 the grab is at 960,20 and the drop at 990,110, so the window's
    // corner must be at 690,90.
    EXPECT_EQ(now.topLeft(), drop - QPoint(300, 20)) << "the spot taken left the pointer";
    EXPECT_TRUE(_work.contains(now));
    w.CloseWindow(0);
  }
}

// The spot taken keeps its share of the caption's width; a window wider than the work area is
// pushed inside it, its left edge first.
TEST(ZoomDrag, TheRestoredWindowKeepsItsSpotUnderThePointerInsideTheWorkArea) {
  // The maximised window fills the work area; without one, it stands at the screen's corner.
  const QRect work(0, 0, 1280, 680);
  struct Case {
    const char* what;
    QSize normal;
    QPoint grab;
    QRect work;
    QRect expected;
  };
  // The left edge is the pointer's x less its share of the normal width. For a quarter across,
  // 320/1280 of 1180 is 295, and 320 - 295 = 25. The height above the pointer is kept, so with the
  // panel 50 - 40 = 10 puts the top back at 40. The 1400-wide window would start at about -94 and
  // is pushed to 0.
  const Case cases[] = {
      {"the middle", {640, 400}, {640, 10}, work, {{320, 0}, QSize(640, 400)}},
      {"the left end", {640, 400}, {0, 10}, work, {{0, 0}, QSize(640, 400)}},
      {"the right end", {640, 400}, {1279, 10}, work, {{639, 0}, QSize(640, 400)}},
      {"a quarter across", {1180, 680}, {320, 10}, work, {{25, 0}, QSize(1180, 680)}},
      {"wider than the work area: the left edge wins",
       {1400, 600},
       {1000, 10},
       work,
       {{0, 0}, QSize(1400, 600)}},
      {"a panel at the top",
       {640, 400},
       {640, 50},
       {0, 40, 1280, 640},
       {{320, 40}, QSize(640, 400)}},
      {"no normal size known: the window keeps its size", {}, {640, 10}, work, work},
      {"no work area", {640, 400}, {1279, 10}, {}, {{639, 0}, QSize(640, 400)}},
  };
  for (const Case& c : cases) {
    // With an empty work area the maximised rectangle still has to be a real one, so the full
    // 1280x680 is used.
    const QRect zoomed = c.work.isEmpty() ? work : c.work;
    EXPECT_EQ(RestoredUnderPointer(zoomed, c.normal, c.grab, c.work), c.expected) << c.what;
  }
}

TEST(ZoomDrag, TheNormalRectangleIsTheOneBeforeTheWindowManagersMaximise) {
  const QRect zoomed(0, 0, 1280, 680);
  // It has the same top and height as the maximised rectangle, so the two differ only in left edge
  // and width.
  const QRect normal(50, 0, 1180, 680);
  const QRect older(60, 10, 1000, 640);
  struct Case {
    const char* what;
    QRect last;
    QRect beforeLast;
    QRect expected;
  };
  // A state change and its resize can come in either order. If the last rectangle already equals
  // the maximised one, the one before it is the normal one; otherwise the last is. With nothing
  // usable the maximised rectangle itself is returned, so the result is not empty.
  const Case cases[] = {
      {"the state came before the new size", normal, older, normal},
      {"the new size came first", zoomed, normal, normal},
      {"nothing seen before the new size", zoomed, {}, zoomed},
      {"nothing seen at all", {}, {}, zoomed},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalRectBeforeZoom(zoomed, c.last, c.beforeLast), c.expected) << c.what;
  }
}

TEST_F(WindowTest, ClassAndTitlePassThroughTheBrandHook) {
  // Set before the window is built, because its constructor already hands over the title. The
  // brackets make the hook's work visible: the title gets them, while the class name comes back
  // unchanged.
  CPaintManagerUI::SetReplaceProductNameCallback(
      [](const CDuiString& t) { return CDuiString(L"[" + t + L"]"); });
  MainTestWnd w;
  EXPECT_EQ(w.GetTitle(), L"[主窗口]");
  EXPECT_EQ(std::wstring(w.GetWindowClassName()), L"MainTestClass");
}

}  // namespace

// A creator can be set only for a name the factory knows; a refused one must not make the name
// known either.
TEST(CustomCtrlBuildCallback, AreasAboveRegisterOnlyTheProgramsClasses) {
  auto* cb = CustomCtrlBuildCallback::Instance();
  // The return type is spelled out because the creator has to return the base control pointer.
  auto make = []() -> DuiLib::CControlUI* { return new DuiLib::CControlUI; };
  EXPECT_FALSE(CustomCtrlBuildCallback::SetCreator(L"Button", make));
  EXPECT_FALSE(CustomCtrlBuildCallback::IsCustomClass(L"Button"));
  ASSERT_TRUE(CustomCtrlBuildCallback::SetCreator(L"TimeAxisUI", make));
  // The caller owns the new control, so it is held in a unique_ptr and freed at the end of the
  // test.
  std::unique_ptr<DuiLib::CControlUI> made(cb->CreateControl(L"TimeAxisUI"));
  EXPECT_NE(made, nullptr);
  // A null creator is accepted for a known name and clears the old one. The factory outlives this
  // test, so otherwise later tests would still get this stand-alone control.
  EXPECT_TRUE(CustomCtrlBuildCallback::SetCreator(L"TimeAxisUI", nullptr));
  EXPECT_EQ(cb->CreateControl(L"TimeAxisUI"), nullptr);
}
