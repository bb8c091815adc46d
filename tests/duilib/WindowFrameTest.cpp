#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIComposition.h"
#include "duilib/UIWindowHost.h"
#include "duilib/UIWorkArea.h"
#include "duilib/WndShadow.h"

using namespace DuiLib;

namespace {

TEST(WorkArea, CentredWindowsStayInsideTheWorkArea) {
  const RECT work{0, 0, 1280, 760};
  const RECT left{-1280, 40, 0, 1024};
  struct Case {
    SIZE size;
    RECT area;
    RECT work;
    RECT expected;
  };
  const Case cases[] = {
      // Centred on the work area itself.
      {{400, 300}, work, work, {440, 230, 840, 530}},
      // An owner near the bottom-right corner: the window is pushed back inside.
      {{400, 300}, {1100, 600, 1300, 800}, work, {880, 460, 1280, 760}},
      // An owner near the top-left, partly off the screen.
      {{400, 300}, {-150, -100, 50, 40}, work, {0, 0, 400, 300}},
      // Larger than the work area: its top-left corner (the caption) stays reachable.
      {{1400, 900}, work, work, {0, 0, 1400, 900}},
      // A monitor left of the primary one, with a panel on its top.
      {{300, 200}, left, left, {-790, 432, -490, 632}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CenterRectInWorkArea(c.size, c.area, c.work), c.expected)
        << c.area.left << "," << c.area.top;
  }
}

TEST(WorkArea, AWindowTooLargeForTheWorkAreaShrinksToItButNotBelowItsMinimum) {
  const SIZE skin{1180, 760};
  const SIZE minimum{1000, 640};
  struct Case {
    const char* screen;
    RECT work;
    SIZE size;
    SIZE minSize;
    RECT expected;
  };
  const Case cases[] = {
      {"1440x900: the skin's size fits", {0, 0, 1440, 900}, skin, minimum, {130, 70, 1310, 830}},
      {"1280x720: shorter, centred", {0, 0, 1280, 720}, skin, minimum, {50, 0, 1230, 720}},
      {"1366x768, 40-px panel below", {0, 0, 1366, 728}, skin, minimum, {93, 0, 1273, 728}},
      {"1366x768, 40-px panel above", {0, 40, 1366, 768}, skin, minimum, {93, 40, 1273, 768}},
      {"1920x1080 at 1.5, panel below", {0, 0, 1280, 693}, skin, minimum, {50, 0, 1230, 693}},
      {"1920x1080 at 2: the minimum wins", {0, 0, 960, 540}, skin, minimum, {0, 0, 1000, 640}},
      {"1024x600 side panel: the minimum's width",
       {64, 0, 1024, 600},
       skin,
       minimum,
       {64, 0, 1064, 640}},
      {"800x600: a small dialog keeps its size",
       {0, 0, 800, 600},
       {400, 300},
       {},
       {200, 150, 600, 450}},
      {"800x500: a tall dialog without a minimum",
       {0, 0, 800, 500},
       {400, 560},
       {},
       {200, 0, 600, 500}},
      {"a monitor left of the primary", {-1280, 0, 0, 720}, skin, minimum, {-1230, 0, -50, 720}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitRectInWorkArea(c.size, c.minSize, c.work, c.work), c.expected) << c.screen;
  }
}

// At scale 2 on 2732x1536 the screen is 1366x768; a 40-px panel takes 20 of them. A window
// fitted while the work area was the whole screen, as the window manager publishes the panel's.
TEST(WorkArea, AWindowFittedToTheWholeScreenFitsAgainWhenThePanelsWorkAreaComes) {
  const SIZE skin{1180, 760};
  const SIZE minimum{1000, 640};
  const RECT whole{0, 0, 1366, 768};
  const RECT fitted = FitRectInWorkArea(skin, minimum, whole, whole);
  struct Case {
    const char* what;
    RECT now;
    RECT work;
    bool moves;
    RECT to;
  };
  const Case cases[] = {
      {"a panel below", fitted, {0, 0, 1366, 748}, true, {93, 0, 1273, 748}},
      {"a panel above", fitted, {0, 20, 1366, 768}, true, {93, 20, 1273, 768}},
      {"a panel at the left: moved, its size kept",
       fitted,
       {100, 0, 1366, 768},
       true,
       {143, 4, 1323, 764}},
      {"the whole screen again", fitted, whole, false, {}},
      {"moved by the user, clear of a panel at the right",
       fitted.Offset(-80, 0),
       {0, 0, 1266, 768},
       false,
       {}},
      {"not moved, under that panel", fitted, {0, 0, 1266, 768}, true, {43, 4, 1223, 764}},
      {"sized by the user", {93, 0, 1200, 700}, {0, 0, 1366, 600}, false, {}},
      {"no work area", fitted, {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RECT to{};
    EXPECT_EQ(
        RefitRectInWorkArea(c.now, {fitted.Width(), fitted.Height()}, skin, minimum, c.work, to),
        c.moves);
    if (c.moves) {
      EXPECT_EQ(to, c.to);
    }
  }
}

// A drag the window manager took over late, or never, is made up by the program: the caption
// moves the frame, a border moves its own edges only, and no drag shrinks it below its minimum.
TEST(FrameDrag, TheFrameFollowsTheDraggedCaptionOrEdgesAndKeepsItsMinimum) {
  const QRect frame(100, 50, 400, 300);
  const QSize minimum(200, 150);
  struct Case {
    const char* drag;
    Qt::Edges edges;
    QPoint by;
    QRect expected;
  };
  const Case cases[] = {
      {"caption, up and left", {}, {-60, -20}, {40, 30, 400, 300}},
      {"caption, onto another screen", {}, {2000, 0}, {2100, 50, 400, 300}},
      {"right border, wider", Qt::RightEdge, {50, 9}, {100, 50, 450, 300}},
      {"left border, wider", Qt::LeftEdge, {-30, 0}, {70, 50, 430, 300}},
      {"bottom border, lower", Qt::BottomEdge, {5, 40}, {100, 50, 400, 340}},
      {"top-left corner, both ways", Qt::TopEdge | Qt::LeftEdge, {20, -10}, {120, 40, 380, 310}},
      {"bottom-right corner, both ways",
       Qt::BottomEdge | Qt::RightEdge,
       {-20, 30},
       {100, 50, 380, 330}},
      {"right border past the minimum", Qt::RightEdge, {-350, 0}, {100, 50, 200, 300}},
      {"left border past the minimum: the right edge stays",
       Qt::LeftEdge,
       {350, 0},
       {300, 50, 200, 300}},
      {"top border past the minimum: the bottom edge stays",
       Qt::TopEdge,
       {0, 280},
       {100, 200, 400, 150}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameDraggedBy(frame, c.edges, c.by, minimum), c.expected) << c.drag;
  }
  // A window with no minimum keeps a pixel.
  EXPECT_EQ(FrameDraggedBy(frame, Qt::RightEdge, {-1000, 0}, {}), QRect(100, 50, 1, 300));
}

TEST(WorkArea, TheTaskbarIsTheWidestStripOutsideTheWorkArea) {
  const RECT monitor{0, 0, 1920, 1080};
  struct Case {
    RECT work;
    bool found;
    UINT edge;
    RECT bar;
  };
  const Case cases[] = {
      {{0, 0, 1920, 1040}, true, ABE_BOTTOM, {0, 1040, 1920, 1080}},
      {{0, 32, 1920, 1080}, true, ABE_TOP, {0, 0, 1920, 32}},
      {{64, 0, 1920, 1080}, true, ABE_LEFT, {0, 0, 64, 1080}},
      {{0, 0, 1870, 1080}, true, ABE_RIGHT, {1870, 0, 1920, 1080}},
      // A top bar and a wider dock on the left: the dock is the taskbar.
      {{72, 28, 1920, 1080}, true, ABE_LEFT, {0, 0, 72, 1080}},
      // Panels of one thickness at the top and bottom: the bottom one, as on Windows.
      {{0, 30, 1920, 1050}, true, ABE_BOTTOM, {0, 1050, 1920, 1080}},
      // No panel at all.
      {monitor, false, ABE_BOTTOM, {}},
  };
  for (const Case& c : cases) {
    RECT bar{1, 1, 1, 1};
    UINT edge = 99;
    EXPECT_EQ(TaskbarRectOf(monitor, c.work, bar, edge), c.found);
    EXPECT_EQ(edge, c.edge);
    EXPECT_EQ(bar, c.bar);
  }
}

const wchar_t* kFrameXml =
    LR"(<Window size="300,200" roundcorner="16,16" bordercolor="#FF112233">
  <VerticalLayout bkcolor="#FFFFFFFF"/>
</Window>)";

// A window that cuts round corners on every size, as the window base does.
class RoundWindow : public duitest::TestWindow {
 public:
  RoundWindow() : TestWindow(kFrameXml) {}
  LRESULT HandleMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_SIZE && pm.GetPaintWindow()) {
      SetRoundRegion(pm.GetRoundCorner().cx, pm.GetRoundCorner().cy);
    }
    if (msg == WM_WINDOWPOSCHANGING) {
      auto* pos = reinterpret_cast<WINDOWPOS*>(l);
      changing.push_back({pos->x, pos->y, pos->x + pos->cx, pos->y + pos->cy});
      rectWhenAsked.push_back(GetWindowRect());
      if (snapX >= 0) pos->x = snapX;
    }
    return TestWindow::HandleMessage(msg, w, l);
  }
  std::vector<RECT> changing;
  std::vector<RECT> rectWhenAsked;
  int snapX = -1;
};

class WindowFrameTest : public ::testing::Test {
 protected:
  void TearDown() override { OverrideCompositionEnabled(-1); }
  // Opens the window with or without a compositor and sizes it once, so its corners are cut.
  static void OpenSized(RoundWindow& w, bool compositor) {
    OverrideCompositionEnabled(compositor ? 1 : 0);
    ASSERT_TRUE(w.Open(300, 200));
    w.MoveWindow(0, 0, 300, 210);
  }
};

TEST_F(WindowFrameTest, RoundCornersAreAntiAliasedWhereACompositorRuns) {
  RoundWindow w;
  OpenSized(w, true);
  EXPECT_TRUE(w.GetHWND()->testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_TRUE(w.GetHWND()->mask().isEmpty());  // cut by the alpha mask, not a region
  const QImage shot = w.GetHWND()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shot.pixel(150, 100)), 255);
  EXPECT_EQ(qAlpha(shot.pixel(299, 209)), 0);
  // Along the corner's diagonal the edge passes through partly covered pixels.
  int partial = 0;
  for (int i = 0; i < 8; ++i) {
    const int a = qAlpha(shot.pixel(i, i));
    if (a > 0 && a < 255) ++partial;
  }
  EXPECT_GE(partial, 1);
  w.DestroyWindow();
}

TEST_F(WindowFrameTest, WithoutACompositorTheShadowIsAOnePixelFrameInTheSkinsColour) {
  RoundWindow w;
  OpenSized(w, false);
  EXPECT_FALSE(w.GetHWND()->testAttribute(Qt::WA_TranslucentBackground));
  CWndShadow shadow;
  shadow.SetBorder(10);
  ASSERT_TRUE(shadow.Create(w.GetHWND(), &w.pm));
  EXPECT_EQ(shadow.GetShadowWindow(), nullptr);
  EXPECT_FALSE(w.GetHWND()->mask().isEmpty());  // the corners are a region instead
  const QImage shot = w.GetHWND()->grab().toImage();
  EXPECT_EQ(shot.pixel(150, 0), 0xFF112233u);
  EXPECT_EQ(shot.pixel(0, 100), 0xFF112233u);
  EXPECT_EQ(shot.pixel(299, 100), 0xFF112233u);
  EXPECT_EQ(shot.pixel(150, 1), 0xFFFFFFFFu);
  // Maximised windows have no frame.
  w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  const QImage zoomed = w.GetHWND()->grab().toImage();
  EXPECT_EQ(zoomed.pixel(zoomed.width() / 2, 0), 0xFFFFFFFFu);
  w.DestroyWindow();
}

TEST_F(WindowFrameTest, TheShadowFollowsItsOwnerAndHidesWhenMaximisedOrMinimised) {
  RoundWindow w;
  OpenSized(w, true);
  w.MoveWindow(100, 80, 300, 200);
  CWndShadow shadow;
  shadow.SetBkImage(L"file='missing.png' corner='30,30,30,30'");
  shadow.SetBorder(10);
  ASSERT_TRUE(shadow.Create(w.GetHWND(), &w.pm));
  HWND sh = shadow.GetShadowWindow();
  ASSERT_TRUE(sh);
  EXPECT_FALSE(sh->isVisible());  // not before the owner has painted
  shadow.SetPrepared(true);
  auto around = [&]() { return w.GetHWND()->geometry().adjusted(-10, -10, 10, 10); };
  ASSERT_TRUE(duitest::RunUntil([&] { return sh->isVisible(); }));
  EXPECT_EQ(sh->geometry(), around());
  EXPECT_TRUE(sh->testAttribute(Qt::WA_TransparentForMouseEvents));
  // Its pixels: soft at the outside, nothing inside the owner, corners included.
  const QImage px = sh->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_GT(qAlpha(px.pixel(9, px.height() / 2)), 0);
  EXPECT_EQ(qAlpha(px.pixel(px.width() / 2, px.height() / 2)), 0);
  EXPECT_EQ(qAlpha(px.pixel(12, 12)), 0);
  EXPECT_EQ(qAlpha(px.pixel(px.width() - 13, px.height() - 13)), 0);

  w.MoveWindow(140, 90, 320, 210);
  EXPECT_EQ(sh->geometry(), around());
  w.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_FALSE(sh->isVisible());
  w.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(sh->isVisible());
  EXPECT_EQ(w.GetHWND()->geometry(), QRect(140, 90, 320, 210));
  EXPECT_EQ(sh->geometry(), around());
  w.ShowWindow(false);
  EXPECT_FALSE(sh->isVisible());
  w.ShowWindow(true, false);
  EXPECT_TRUE(sh->isVisible());
  w.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  if (w.GetHWND()->isMinimized()) {
    EXPECT_FALSE(sh->isVisible());
  }
  w.DestroyWindow();
  EXPECT_FALSE(sh->isVisible());
}

const wchar_t* kPopupsXml =
    LR"(<Window size="300,200">
  <VerticalLayout inset="10,10,10,10">
    <Combo name="combo" height="32" width="200" borderround="8,8" selectedid="0">
      <ListLabelElement text="中文" height="26"/>
      <ListLabelElement text="English" height="26"/>
    </Combo>
    <Control/>
  </VerticalLayout>
</Window>)";

TEST_F(WindowFrameTest, DropDownsGetTheCornersTheirSkinsGive) {
  for (const bool compositor : {false, true}) {
    OverrideCompositionEnabled(compositor ? 1 : 0);
    duitest::TestWindow w{kPopupsXml};
    ASSERT_TRUE(w.Open(300, 200));
    auto* combo = w.Find<CControlUI>(L"combo");
    duitest::ClickControl(w.GetHWND(), combo);
    auto* host = UIWindowHost::From(static_cast<CComboUI*>(combo)->GetDropWindow());
    ASSERT_TRUE(host);
    EXPECT_EQ(host->RoundCorner(), QSize(8, 8));
    QWidget* popup = host;
    if (compositor) {
      const QImage shot = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
      EXPECT_EQ(qAlpha(shot.pixel(shot.width() / 2, shot.height() / 2)), 255);
    } else {
      EXPECT_FALSE(popup->mask().contains(QPoint(0, 0)));
      EXPECT_TRUE(popup->mask().contains(popup->rect().center()));
    }
    CWindowWnd::FromHWND(host)->Close(0);
    EXPECT_TRUE(duitest::RunUntil([] { return !QApplication::activePopupWidget(); }));
    w.DestroyWindow();
  }
}

TEST_F(WindowFrameTest, WindowPosChangingAnnouncesTheNewRectangleAndMayChangeIt) {
  RoundWindow w;
  ASSERT_TRUE(w.Open(300, 200));
  w.MoveWindow(100, 80, 300, 200);
  w.changing.clear();
  w.rectWhenAsked.clear();
  w.MoveWindow(120, 90, 310, 220);
  ASSERT_EQ(w.changing.size(), 1u);
  EXPECT_EQ(w.changing[0], (RECT{120, 90, 430, 310}));
  EXPECT_EQ(w.rectWhenAsked[0], (RECT{100, 80, 400, 280}));  // asked before the move
  EXPECT_EQ(w.GetWindowRect(), (RECT{120, 90, 430, 310}));
  // A handler that moves the window elsewhere wins.
  w.snapX = 0;
  w.MoveWindow(500, 90, -1, -1, true, false);
  EXPECT_EQ(w.GetWindowRect(), (RECT{0, 90, 310, 310}));
  // A move the window system makes on its own is announced too, and may be corrected.
  w.changing.clear();
  w.GetHWND()->move(60, 70);
  ASSERT_FALSE(w.changing.empty());
  EXPECT_EQ(w.changing[0], (RECT{60, 70, 370, 290}));
  EXPECT_EQ(w.GetWindowRect().left, 0);
  w.DestroyWindow();
}

TEST_F(WindowFrameTest, CentringAWindowLargerThanTheWorkAreaShrinksItToFit) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect work = screen->availableGeometry();
  RoundWindow w;
  ASSERT_TRUE(w.Open(work.width() + 200, work.height() + 40));
  w.GetHWND()->setMinimumSize(work.width() / 2, work.height() / 2);
  w.CenterWindow();
  EXPECT_EQ(w.GetHWND()->geometry(), work);
  // Below its minimum it is not made: its top-left corner stays in the work area instead.
  w.MoveWindow(0, 0, work.width() + 200, work.height() + 40);
  w.GetHWND()->setMinimumSize(work.width() + 100, work.height() / 2);
  w.CenterWindow();
  EXPECT_EQ(w.GetHWND()->geometry(),
            QRect(work.topLeft(), QSize(work.width() + 100, work.height())));
  w.DestroyWindow();
}

// The window manager publishes the work area after the window was centred on the whole screen
// (a panel came up later): the window fits the new one, unless the user has sized it since.
TEST_F(WindowFrameTest, AWindowCentredOnTheScreenFitsAWorkAreaPublishedLater) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect all = screen->availableGeometry();
  RoundWindow w;
  ASSERT_TRUE(w.Open(all.width() / 2, all.height() / 2));
  w.CenterWindow();
  const QRect centred = w.GetHWND()->geometry();
  // A panel below, reaching 10 px into the window.
  const QRect work = all.adjusted(0, 0, 0, centred.bottom() - all.bottom() - 10);
  emit screen->availableGeometryChanged(work);
  EXPECT_TRUE(work.contains(w.GetHWND()->geometry()));
  EXPECT_EQ(w.GetHWND()->size(), centred.size());
  // Sized by the user since: where the user put it.
  const QRect sized(work.topLeft(), centred.size() + QSize(10, 10));
  w.MoveWindow(sized.x(), sized.y(), sized.width(), sized.height());
  emit screen->availableGeometryChanged(work.adjusted(0, 20, 0, 0));
  EXPECT_EQ(w.GetHWND()->geometry(), sized);
  emit screen->availableGeometryChanged(all);
  w.DestroyWindow();
}

TEST_F(WindowFrameTest, CentringNearTheScreensEdgeKeepsTheWindowInItsWorkArea) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_TRUE(screen);
  const QRect work = screen->availableGeometry();
  RoundWindow owner;
  ASSERT_TRUE(owner.Open(200, 100));
  owner.MoveWindow(work.right() - 120, work.bottom() - 40, 200, 100);
  RoundWindow popup;
  ASSERT_TRUE(popup.Create(owner.GetHWND(), L"popup", WS_POPUP, 0, 0, 0, 300, 200));
  popup.CenterWindow();
  EXPECT_TRUE(work.contains(popup.GetHWND()->geometry())) << work.right() << "," << work.bottom();
  EXPECT_EQ(popup.GetHWND()->geometry().bottomRight(), work.bottomRight());
  popup.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
