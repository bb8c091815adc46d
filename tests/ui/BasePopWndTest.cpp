/*
 * Runs real pop-up and owner windows against small skins and checks placement, owner disabling,
 * close handling, caption presses, rounding and shadow. The fixture writes the skins to a
 * temporary folder and points the process-wide paint manager at it. A pop-up's show call does not
 * return until the pop-up is closed, so a test sets a callback beforehand that records the live
 * state and then closes the window; results are checked after the show call. The main window held
 * by UIMgr is shared between tests, so teardown clears it.
 */
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "duilib/TestWindow.h"
#include "duilib/UIControl.h"
#include "ui/BasePopWnd.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

// A zero timer ends this local loop, so work already posted is delivered before the caller reads
// its effect, such as the restore count after BringToFront.
void DrainPostedMessages() {
  QEventLoop drain;
  QTimer::singleShot(0, &drain, &QEventLoop::quit);
  drain.exec();
}

class PopupFixture : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no window is created from a folder
  // that does not exist.
  void SetUp() override {
    ASSERT_TRUE(_dir.isValid());
    Write("Owner.xml",
          "<Window size=\"500,400\" caption=\"0,0,0,40\"><VerticalLayout>"
          "<HorizontalLayout height=\"40\"><Button name=\"btn_cap\" width=\"80\"/>"
          "<Label name=\"lbl_cap\"/></HorizontalLayout><Control/></VerticalLayout></Window>");
    Write("Pop.xml",
          "<Window size=\"200,120\"><VerticalLayout><Button name=\"btn_close\" "
          "height=\"30\"/></VerticalLayout></Window>");
    Write("Round.xml", "<Window size=\"200,120\" roundcorner=\"12,12\"><Control/></Window>");
    // The program's page tests set the package base folder for every test: these skins have none.
    CPaintManagerUI::SetResourceZipBaseDepth(L"");
    CPaintManagerUI::SetResourcePath(_dir.path().toStdWString().c_str());
    // Other tests of this program read the real skins from their sub-folder.
    CPaintManagerUI::SetResourceZipBaseDepth(L"");
  }
  // The order matters: the main window is let go, then queued events run while the paint manager
  // is still up, and Term comes last.
  void TearDown() override {
    UIMgr::Instance().SetMainWnd(nullptr, nullptr);
    DrainPostedMessages();
    CPaintManagerUI::Term();
  }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // window can read it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(_dir.path().toStdString() + "/" + name) << text;
  }
  QTemporaryDir _dir;
};

// Listens to its own paint manager and keeps the names of clicked buttons, and opens up the close
// and shadow switches that tests need to set.
class PopOwnerWnd : public BaseWnd, public INotifyUI {
 public:
  explicit PopOwnerWnd(const wchar_t* skin = L"Owner.xml") {
    SetClassAndTitle(L"OwnerClass", L"owner");
    _skinPath = skin;
  }
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_CLICK) clicks.push_back(std::wstring(msg.pSender->GetName()));
  }
  void Swallow(bool swallow) { _swallow = swallow; }
  void DisableShadow() { _shadowEnabled = false; }

  std::vector<std::wstring> clicks;

 protected:
  // Without this registration Notify would not be called and clicks would stay empty.
  void InitWindow() override {
    BaseWnd::InitWindow();
    _pm.AddNotifier(this);
  }
  bool IsCloseSwallowed() override { return _swallow; }

 private:
  bool _swallow = false;
};

// The value for browserHost has to be known before the show call, because it decides which UIMgr
// list the pop-up joins.
class Pop : public BasePopWnd {
 public:
  explicit Pop(bool browserHost = false) {
    SetClassAndTitle(L"PopClass", L"pop");
    _skinPath = L"Pop.xml";
    _style = 0x80000080;
    _isBrowserHost = browserHost;
  }
  // Set it before showing. It must end in ClosePopup, or the show call does not return.
  std::function<void()> whileOpen;

 protected:
  // A zero timer delays the callback until an event loop turns; called directly, it would run
  // while the window is still being created.
  void InitWindow() override {
    BasePopWnd::InitWindow();
    // Runs once the loop is up, whatever kind of loop the pop-up runs.
    if (whileOpen) QTimer::singleShot(0, whileOpen);
  }
};

// Returns null when creation fails, since a gtest ASSERT cannot be used in a function that returns
// a value; callers assert on the result.
std::shared_ptr<PopOwnerWnd> OpenMain() {
  auto main = std::make_shared<PopOwnerWnd>();
  if (!main->Create(nullptr)) return nullptr;
  main->ShowWindow(true, true);
  UIMgr::Instance().SetMainWnd(main, nullptr);
  return main;
}

TEST_F(PopupFixture, PlacementOfTheShowOperations) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect area = screen->availableGeometry();
  struct Case {
    const char* what;
    int x, y, cx, cy;
    bool useShowPopup;
    QRect expected;  // a null x means "centred in the work area"
  };
  const QSize skin(200, 120);
  // In a 1920x1040 work area at 0,0 the 200x120 skin lands at (1920-200)/2 = 860 and (1040-120)/2
  // = 460.
  const auto centred = [&](QSize s) {
    return QRect(area.left() + (area.width() - s.width()) / 2,
                 area.top() + (area.height() - s.height()) / 2, s.width(), s.height());
  };
  // One negative coordinate is enough to centre on both axes: in the second row y = 40 is dropped.
  // A size of 0 or below leaves the skin's 200x120.
  const Case cases[] = {
      {"at a point keeps the skin size", 30, 40, 0, 0, false, QRect(30, 40, 200, 120)},
      {"at a negative point is centred", -1, 40, 0, 0, false, centred(skin)},
      {"position and size", 10, 20, 300, 150, true, QRect(10, 20, 300, 150)},
      {"negative size keeps the skin size", 10, 20, -1, -1, true, QRect(10, 20, 200, 120)},
      {"negative position centres the new size", -1, -1, 320, 160, true, centred(QSize(320, 160))},
  };
  for (const Case& c : cases) {
    Pop pop;
    QRect seen;
    // The geometry is read while the pop-up is open, and the 1 passed to ClosePopup must come back
    // as the modal result.
    pop.whileOpen = [&] {
      seen = pop.GetHWND()->geometry();
      pop.ClosePopup(1);
    };
    if (c.useShowPopup) {
      pop.ShowPopup(c.x, c.y, c.cx, c.cy, nullptr, 1);
    } else {
      pop.ShowPopupAt(c.x, c.y, nullptr, 1);
    }
    EXPECT_EQ(seen, c.expected) << c.what;
    EXPECT_EQ(pop.GetModalResult(), 1u) << c.what;
  }
}

TEST_F(PopupFixture, ShowModeThreeMaximisesToTheWorkArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  Pop pop;
  QRect seen;
  bool zoomed = false;
  pop.whileOpen = [&] {
    zoomed = pop.IsZoomed();
    seen = pop.GetHWND()->geometry();
    pop.ClosePopup(0);
  };
  pop.ShowPopupCentered(nullptr, 3);
  EXPECT_EQ(pop.GetShowMode(), 3);
  EXPECT_TRUE(zoomed);
  EXPECT_EQ(seen, screen->availableGeometry());
}

TEST_F(PopupFixture, BrowserHostRunsOutsideTheModalListAndReleasesItsOwnerOnClose) {
  auto main = OpenMain();
  ASSERT_TRUE(main);
  int prepared = 0;
  // Registers the same main window again, now with an exit step that counts its calls.
  UIMgr::Instance().SetMainWnd(main, [&] { ++prepared; });
  Pop host(true);
  bool ownerDisabled = false;
  bool listedAsHost = false;
  // Starts true, so the test also fails if the callback never ran.
  bool listedAsModal = true;
  host.whileOpen = [&] {
    ownerDisabled = !IsWindowEnabled(main->GetHWND());
    const auto& hosts = UIMgr::Instance().GetBrowserHostWnds();
    // The size test comes first, so front() is not called on an empty list.
    listedAsHost = hosts.size() == 1 && hosts.front() == &host;
    listedAsModal = !UIMgr::Instance().GetPopWnds().empty();
    host.ClosePopup(1);
  };
  host.ShowPopupCentered(nullptr, 1);
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(listedAsHost);
  EXPECT_FALSE(listedAsModal);
  // No own loop re-enables the owner of a browser host: ClosePopup does.
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  EXPECT_TRUE(host.IsClosing());
  EXPECT_TRUE(UIMgr::Instance().GetBrowserHostWnds().empty());
  // The exit step runs only when an exit is pending (another test may have begun one).
  EXPECT_EQ(prepared, UIMgr::Instance().IsExiting() ? 1 : 0);
  main->CloseWindow(0);
}

TEST_F(PopupFixture, CaptionPressDragsOnLabelsAndClicksButtons) {
  PopOwnerWnd w;
  std::vector<UINT> seen;
  int key = 0;
  // The hook logs what the window receives. A press taken as a caption drag does not show up as
  // WM_LBUTTONDOWN.
  w.AddMessageHook(&key, [&](HWND, UINT m, WPARAM, LPARAM) { seen.push_back(m); });
  ASSERT_TRUE(w.Create(nullptr));
  w.ShowWindow(true, true);
  // Control positions are unset until a layout pass, and press aims at the middle of the control's
  // rectangle.
  w.GetPaintManager().UpdateLayout();
  QWidget* host = w.GetHWND();
  const auto press = [&](const wchar_t* name) {
    const RECT rc = w.GetPaintManager().FindControl(name)->GetPos();
    // Drops messages from earlier clicks, so the count belongs to this press alone.
    seen.clear();
    duitest::Click(host, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    return std::count(seen.begin(), seen.end(), static_cast<UINT>(WM_LBUTTONDOWN));
  };
  EXPECT_EQ(press(L"btn_cap"), 1);
  EXPECT_EQ(w.clicks, (std::vector<std::wstring>{L"btn_cap"}));
  EXPECT_EQ(press(L"lbl_cap"), 0);  // the press became a window drag
  w.CloseWindow(0);
}

TEST_F(PopupFixture, CloseCommandIsSwallowedOnlyWhenTheWindowSaysSo) {
  for (const bool swallow : {true, false}) {
    PopOwnerWnd w;
    w.Swallow(swallow);
    ASSERT_TRUE(w.Create(nullptr));
    w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    // A swallowed close leaves the window alive; otherwise it is already gone when SendMessage
    // returns.
    EXPECT_EQ(IsWindow(w.GetHWND()), swallow) << swallow;
  }
}

TEST_F(PopupFixture, BringToFrontDoesNothingOnceClosing) {
  PopOwnerWnd w;
  int restores = 0;
  int key = 0;
  w.AddMessageHook(&key, [&](HWND, UINT m, WPARAM wp, LPARAM) {
    // The low four bits of a system command are reserved and must be masked off: 0xF122 & 0xFFF0
    // gives 0xF120, SC_RESTORE.
    if (m == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_RESTORE) ++restores;
  });
  w.BringToFront();  // not created yet
  ASSERT_TRUE(w.Create(nullptr));
  w.BringToFront();
  DrainPostedMessages();
  EXPECT_EQ(restores, 1);
  // Minimised first, so that a restore would have something to do; the count must still stay at 1
  // after closing.
  w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  w.CloseWindow(0);
  w.BringToFront();
  DrainPostedMessages();
  EXPECT_EQ(restores, 1);
}

TEST_F(PopupFixture, RoundCornersAndShadowComeFromTheSkinAndTheFlag) {
  PopOwnerWnd round(L"Round.xml");
  ASSERT_TRUE(round.Create(nullptr));
  round.ShowWindow(true, false);
  // At 240x160 the centre is 120,80, which must be inside the shape, while 0,0 falls in the cut
  // corner.
  round.MoveWindow(0, 0, 240, 160);
  EXPECT_FALSE(round.GetHWND()->mask().isEmpty());
  EXPECT_FALSE(round.GetHWND()->mask().contains(QPoint(0, 0)));  // the corner is cut
  EXPECT_TRUE(round.GetHWND()->mask().contains(QPoint(120, 80)));
  EXPECT_TRUE(round.GetShadow().IsCreated());
  // Round.xml says nothing about a shadow, so this image and the border of 10 come from the window
  // code.
  EXPECT_EQ(std::wstring(round.GetShadow().GetBkImage()),
            L"file='Public/aero.png' corner='30,30,30,30'");
  EXPECT_EQ(round.GetShadow().GetBorder().left, 10);

  PopOwnerWnd square;
  square.DisableShadow();
  ASSERT_TRUE(square.Create(nullptr));
  square.ShowWindow(true, false);
  square.MoveWindow(0, 0, 240, 160);
  // In Qt an empty mask means that none is set, which is right for a skin without roundcorner.
  EXPECT_TRUE(square.GetHWND()->mask().isEmpty());
  EXPECT_FALSE(square.GetShadow().IsCreated());
  round.CloseWindow(0);
  square.CloseWindow(0);
}

TEST_F(PopupFixture, CloseAllSurvivesAnEntryThatFails) {
  // Throws without calling the base class, so its window stays alive through CloseAllWnd.
  class Failing : public Pop {
   public:
    void CloseWindow(UINT) override { throw std::runtime_error("close failed"); }
  };
  UIMgr& mgr = UIMgr::Instance();
  Pop first;
  Failing failing;
  Pop last;
  // The windows are created but not shown, so no loop starts and they are listed by hand. The
  // failing one sits in the middle, so a stop at it leaves a neighbour open whichever way the list
  // is walked.
  for (BaseWnd* w : std::initializer_list<BaseWnd*>{&first, &failing, &last}) {
    ASSERT_TRUE(w->Create(nullptr));
    mgr.AddPopWndMgr(w);
  }
  mgr.CloseAllWnd();
  EXPECT_TRUE(first.IsClosing());
  EXPECT_TRUE(last.IsClosing());
  EXPECT_TRUE(mgr.GetPopWnds().empty());
  // Its CloseWindow cannot be used, so the window is destroyed directly.
  failing.DestroyWindow();
}

}  // namespace
