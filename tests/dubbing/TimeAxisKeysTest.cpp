// The time axis by keys alone: moving elements, Tab order, deleting with the keys passed on, and
// the play head's larger steps.
#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dubbing/DubbingTimeAxisPrompts.h"
#include "dubbing/TimeAxisUIFixture.h"
#include "duilib/UIManager.h"
#include "duilib/UIScrollBar.h"
#include "platform/Unicode.h"

using namespace DuiLib;
using namespace axistest;

namespace {

using Ids = std::vector<std::string>;

// A key with its modifiers and the time it should lead to.
struct KeyStep {
  Qt::Key key;
  Qt::KeyboardModifiers mods;
  int ms;
};

class TimeAxisKeysTest : public TimeAxisUITest {
 protected:
  COptionUI* Element(int kind, const std::string& id) { return axis->FindElementControl(kind, id); }
  void Focus(int kind, const std::string& id) {
    COptionUI* c = Element(kind, id);
    ASSERT_TRUE(c);
    c->SetFocus();
  }
  void KeyWith(Qt::Key key, Qt::KeyboardModifiers mods) { duitest::KeyClick(Wnd(), key, mods); }
  // The id of the element that has the keys; "head" for the play head, "" for anything else.
  std::string Focused() {
    CControlUI* f = win.pm.GetFocus();
    if (!f) return "";
    if (f == axis->GetPlayHeadHandle()) return "head";
    for (int kind : {kAudioElement, kMufflingElement, kSubtitleElement}) {
      if (f->GetParent() == axis->GetTrack(kind)) {
        return platform::WideToUtf8String(f->GetUserData().c_str());
      }
    }
    return "";
  }
  // The elements Tab visits from the window's first stop until it comes round again.
  Ids TabWalk() {
    win.pm.SetFocus(nullptr);
    Ids walk;
    for (int i = 0; i < 40; ++i) {
      duitest::KeyClick(Wnd(), Qt::Key_Tab);
      const std::string id = Focused();
      if (id.empty() || id == "head") continue;
      if (!walk.empty() && id == walk.front()) break;
      walk.push_back(id);
    }
    return walk;
  }
};

}  // namespace

TEST_F(TimeAxisKeysTest, ArrowsMoveTheFocusedClipAndItsSubtitlesAsADragDoes) {
  const std::string a = Clip(1000, 3000);
  const std::string s = axis->AddSubtitleElement(L"第一句", a, 500, 1500);
  const std::string other = Clip(10000, 11000);
  Layout();
  Click(X(10500), kAudioY);
  calls.Take();
  Focus(kAudioElement, a);
  const KeyStep steps[] = {
      {Qt::Key_Right, Qt::NoModifier, 1100},     {Qt::Key_Right, Qt::NoModifier, 1200},
      {Qt::Key_Left, Qt::NoModifier, 1100},      {Qt::Key_Right, Qt::ControlModifier, 2000},
      {Qt::Key_Left, Qt::ControlModifier, 1000},
  };
  for (const auto& step : steps) {
    KeyWith(step.key, step.mods);
    EXPECT_EQ(axis->GetAudioElement(a)->_begin, step.ms) << step.key << " " << step.mods;
    EXPECT_EQ(axis->GetAudioElement(a)->_end, step.ms + 2000) << "the length stays";
    EXPECT_EQ(axis->GetSubtitleElement(s)->_begin, step.ms + 500) << "the subtitle follows";
    EXPECT_EQ(axis->GetSubtitleElement(s)->_end, step.ms + 1500);
  }
  // Chosen by the first key as by a press, then each move reported as a drag's release is.
  const Log moved{"changed 0 " + a, "changed 2 "};
  Log expected{"select 0 " + other + " 0", "select 0 " + a + " 1"};
  for (int i = 0; i < 5; ++i) expected.insert(expected.end(), moved.begin(), moved.end());
  EXPECT_EQ(calls.Take(), expected);
  EXPECT_EQ(Focused(), a);
  EXPECT_TRUE(win.pm.Navigator().IsCueShown()) << "moved by the keys, the clip shows it has them";
  Layout();
  EXPECT_EQ(Rect(kAudioElement, a).left, X(1000));
  EXPECT_EQ(Rect(kSubtitleElement, s).left, X(1500));
}

TEST_F(TimeAxisKeysTest, TheKeysKeepAnElementWithinTheVideoAsADragDoes) {
  const std::string a = Clip(500, 2500);
  const std::string late = Clip(176500, 178500);
  const std::string past = Clip(179000, 181000);
  const std::string m = axis->AddMufflingElement(L"消声片段", 1000, 6000);
  const std::string s = axis->AddSubtitleElement(L"字幕", "", 5000, 6000);
  Layout();
  struct Case {
    const char* what;
    int kind;
    std::string id;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int begin;
    int end;
  };
  const Case cases[] = {
      {"ctrl+Left near the start", kAudioElement, a, Qt::Key_Left, Qt::ControlModifier, 0, 2000},
      {"Left at the start", kAudioElement, a, Qt::Key_Left, Qt::NoModifier, 0, 2000},
      {"ctrl+Right near the end", kAudioElement, late, Qt::Key_Right, Qt::ControlModifier, 177000,
       179000},
      {"into the last place", kAudioElement, late, Qt::Key_Right, Qt::ControlModifier, 178000,
       180000},
      {"Right at the end", kAudioElement, late, Qt::Key_Right, Qt::NoModifier, 178000, 180000},
      {"past the end, pulled in", kAudioElement, past, Qt::Key_Right, Qt::NoModifier, 178000,
       180000},
      {"a muted range moves whole", kMufflingElement, m, Qt::Key_Right, Qt::NoModifier, 1100, 6100},
      {"a subtitle stays", kSubtitleElement, s, Qt::Key_Right, Qt::NoModifier, 5000, 6000},
  };
  for (const Case& c : cases) {
    Focus(c.kind, c.id);
    KeyWith(c.key, c.mods);
    int begin = 0;
    int end = 0;
    if (c.kind == kAudioElement) {
      begin = axis->GetAudioElement(c.id)->_begin;
      end = axis->GetAudioElement(c.id)->_end;
    } else if (c.kind == kMufflingElement) {
      begin = axis->GetMufflingElement(c.id)->_begin;
      end = axis->GetMufflingElement(c.id)->_end;
    } else {
      begin = axis->GetSubtitleElement(c.id)->_begin;
      end = axis->GetSubtitleElement(c.id)->_end;
    }
    EXPECT_EQ(begin, c.begin) << c.what;
    EXPECT_EQ(end, c.end) << c.what;
    EXPECT_EQ(Focused(), c.id) << c.what;
  }
  Focus(kAudioElement, a);
  KeyWith(Qt::Key_Left, Qt::NoModifier);
  calls.Take();
  KeyWith(Qt::Key_Left, Qt::NoModifier);
  EXPECT_EQ(calls.Take(), Log{}) << "a key that moves nothing reports nothing";
}

// An 8-s video is stretched across the view, and its ruler then draws a tick every 100 ms and a
// labelled one every second: the arrows step by those, onto them, for a clip and the play head.
TEST_F(TimeAxisKeysTest, OnAStretchedVideoTheArrowsStepByTheDrawnTicks) {
  Load(8000);
  const std::string a = Clip(4032, 5032);
  Layout();
  Focus(kAudioElement, a);
  const KeyStep clipSteps[] = {
      {Qt::Key_Right, Qt::NoModifier, 4100},      {Qt::Key_Right, Qt::NoModifier, 4200},
      {Qt::Key_Right, Qt::ControlModifier, 5000}, {Qt::Key_Left, Qt::ControlModifier, 4000},
      {Qt::Key_Left, Qt::NoModifier, 3900},
  };
  for (const auto& step : clipSteps) {
    KeyWith(step.key, step.mods);
    EXPECT_EQ(axis->GetAudioElement(a)->_begin, step.ms) << step.key << " " << step.mods;
  }
  axis->GetPlayHeadHandle()->SetFocus();
  axis->SetPlayPos(250, false);
  // A screen of the view (988 px beside the margins) shows 7.99 s: 79 ticks.
  const KeyStep headSteps[] = {
      {Qt::Key_Right, Qt::NoModifier, 300},       {Qt::Key_Left, Qt::NoModifier, 200},
      {Qt::Key_Right, Qt::ControlModifier, 1000}, {Qt::Key_PageDown, Qt::NoModifier, 8000},
      {Qt::Key_PageUp, Qt::NoModifier, 100},
  };
  for (const auto& step : headSteps) {
    KeyWith(step.key, step.mods);
    EXPECT_EQ(axis->GetPlayPos(), step.ms) << step.key << " " << step.mods;
  }
}

// A key during a mouse drag would be counted twice by the release, which computes the times
// from where the press found the element.
TEST_F(TimeAxisKeysTest, AnElementHeldByTheMouseIgnoresTheArrows) {
  const std::string a = Clip(1000, 3000);
  Layout();
  Press(Wnd(), X(2000), kAudioY);
  Focus(kAudioElement, a);
  KeyWith(Qt::Key_Right, Qt::NoModifier);
  Release(Wnd(), X(2000), kAudioY);
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 1000);
  KeyWith(Qt::Key_Right, Qt::NoModifier);
  EXPECT_EQ(axis->GetAudioElement(a)->_begin, 1100) << "released, it moves again";
}

TEST_F(TimeAxisKeysTest, TabWalksTheElementsInTimeOrder) {
  const std::string late = Clip(9000, 10000);
  const std::string early = Clip(1000, 2000);
  const std::string middle = Clip(5000, 6000);
  const std::string m = axis->AddMufflingElement(L"消声片段", 3000, 4000);
  const std::string s2 = axis->AddSubtitleElement(L"第二句", "", 7000, 8000);
  const std::string s1 = axis->AddSubtitleElement(L"第一句", "", 500, 900);
  Layout();
  // Pressed, a clip is drawn above the others; its place in the Tab order stays.
  Click(X(9500), kAudioY);
  EXPECT_EQ(TabWalk(), (Ids{early, middle, late, m, s1, s2}));
  // Moved past another, a clip takes its new place.
  Focus(kAudioElement, early);
  for (int i = 0; i < 5; ++i) KeyWith(Qt::Key_Right, Qt::ControlModifier);
  ASSERT_EQ(axis->GetAudioElement(early)->_begin, 6000);
  EXPECT_EQ(TabWalk(), (Ids{middle, early, late, m, s1, s2}));
  Focus(kAudioElement, early);
  KeyWith(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), middle);
  // A clip replaced with new times moves in the order too.
  ASSERT_TRUE(axis->UpdateAudioElement(L"/tmp/b.mp3", "", late, L"新片段", 0, 300, 0, 1, ""));
  EXPECT_EQ(TabWalk(), (Ids{late, middle, early, m, s1, s2}));
}

TEST_F(TimeAxisKeysTest, DeleteRemovesTheFocusedElementAndPassesTheKeysOn) {
  const std::string a = Clip(1000, 2000);
  const std::string b = Clip(4000, 5000);
  const std::string c = Clip(7000, 8000);
  Layout();
  Click(X(1500), kAudioY);
  ASSERT_EQ(axis->GetSelectedAudioId(), a);
  Focus(kAudioElement, b);
  prompts.answers = {1};
  Key(Wnd(), Qt::Key_Delete);
  EXPECT_TRUE(axis->GetAudioElement(b)) << "Cancel keeps it";
  EXPECT_EQ(Focused(), b) << "and the keys";
  // Each question is answered; the keys then show where they are, framed, though the clips
  // were chosen without a frame (by a click, by the window's code).
  const auto deleteAndExpect = [&](Qt::Key key, const std::string& heir, const char* what) {
    win.pm.Navigator().SetCue(false);
    Key(Wnd(), key);
    EXPECT_EQ(Focused(), heir) << what;
    EXPECT_TRUE(win.pm.Navigator().IsCueShown()) << what;
  };
  deleteAndExpect(Qt::Key_Delete, c, "the next clip in time");
  EXPECT_FALSE(axis->GetAudioElement(b)) << "the clip with the keys goes, not the selected one";
  EXPECT_TRUE(axis->GetAudioElement(a));
  EXPECT_EQ(prompts.asked.back(), L"提示|确定要删除选中的音频吗？删除后将无法恢复");
  deleteAndExpect(Qt::Key_Backspace, a, "the last one gone, the one before");
  win.pm.Navigator().SetCue(false);
  Click(X(1500), kAudioY);
  deleteAndExpect(Qt::Key_Delete, "head", "the last clip, chosen by a click, gone: the play head");
  Key(Wnd(), Qt::Key_Right);
  EXPECT_EQ(axis->GetPlayPos(), 100) << "and the keys work there";
}

TEST_F(TimeAxisKeysTest, TheKeysOutliveADeletionOrAClearingFromTheMenu) {
  const std::string a = Clip(1000, 2000);
  const std::string b = Clip(4000, 5000);
  const std::string m1 = axis->AddMufflingElement(L"消声片段", 1000, 2000);
  const std::string m2 = axis->AddMufflingElement(L"消声片段", 3000, 4000);
  const std::string s = axis->AddSubtitleElement(L"字幕", a, 0, 500);
  Layout();
  struct Case {
    const char* what;
    int kind;
    std::string id;
    int item;
    std::string heir;
  };
  const Case cases[] = {
      {"删除音频", kAudioElement, a, 1, b},
      {"删除消声 on the last", kMufflingElement, m2, 0, m1},
      {"清空消声", kMufflingElement, m1, 1, "head"},
      {"清空音频", kAudioElement, b, 2, "head"},
  };
  for (const Case& c : cases) {
    Focus(c.kind, c.id);
    Key(Wnd(), Qt::Key_Menu);
    ASSERT_FALSE(prompts.menus.empty()) << c.what;
    ASSERT_TRUE(prompts.menus.back().byKeys) << c.what;
    win.pm.SendNotify(prompts.menus.back().owner, L"clickmenuitem", c.item);
    EXPECT_EQ(Focused(), c.heir) << c.what;
  }
  EXPECT_FALSE(axis->GetSubtitleElement(s)) << "gone with its clip";
  Layout();
  EXPECT_TRUE(win.pm.GetFocus() && win.pm.GetFocus()->IsVisible());
}

TEST_F(TimeAxisKeysTest, ThePlayHeadStepsByAScreenAndBySeconds) {
  axis->GetPlayHeadHandle()->SetFocus();
  // The view is 1000 px: 109 minor ticks of 100 ms fit in it beside the axis's margins.
  const KeyStep steps[] = {
      {Qt::Key_PageDown, Qt::NoModifier, 10900},    {Qt::Key_PageDown, Qt::NoModifier, 21800},
      {Qt::Key_PageUp, Qt::NoModifier, 10900},      {Qt::Key_Right, Qt::ControlModifier, 11000},
      {Qt::Key_Left, Qt::ControlModifier, 10000},   {Qt::Key_Left, Qt::ControlModifier, 9000},
      {Qt::Key_PageUp, Qt::NoModifier, 0},          {Qt::Key_End, Qt::NoModifier, 180000},
      {Qt::Key_PageDown, Qt::NoModifier, 180000},   {Qt::Key_PageUp, Qt::NoModifier, 169100},
      {Qt::Key_Right, Qt::ControlModifier, 170000},
  };
  for (const auto& step : steps) {
    KeyWith(step.key, step.mods);
    EXPECT_EQ(axis->GetPlayPos(), step.ms) << step.key << " " << step.mods;
  }
  EXPECT_EQ(calls.Take(), (Log{"pos 10900", "pos 21800", "pos 10900", "pos 11000", "pos 10000",
                               "pos 9000", "pos 0", "pos 180000", "pos 169100", "pos 170000"}));
  // Where the player left it past the end, a screen back is counted from the end.
  axis->SetPlayPos(200000, false);
  KeyWith(Qt::Key_PageUp, Qt::NoModifier);
  EXPECT_EQ(axis->GetPlayPos(), 169100);
}

// One frame at a time: while the clip's menu has the keys, its row has the frame and the clip
// none; with the menu gone, the clip has it again.
TEST_F(TimeAxisKeysTest, WhileItsMenuHasTheKeysTheClipShowsNoFrame) {
  axis->SetPrompts(&CDubbingTimeAxisPrompts::Instance());
  const std::string a = Clip(1000, 3000);
  Layout();
  Wnd()->activateWindow();
  ASSERT_TRUE(duitest::RunUntil([&] { return Wnd()->isActiveWindow(); }));
  Focus(kAudioElement, a);
  win.pm.Navigator().SetCue(true);
  const auto framed = [&] {
    const QImage shot = Wnd()->grab().toImage();
    // The frame stands a few pixels outside the control it is around.
    const RECT clip = Rect(kAudioElement, a);
    const RECT rc{std::max(clip.left - 6, 0L), std::max(clip.top - 6, 0L),
                  std::min<long>(clip.right + 6, shot.width()),
                  std::min<long>(clip.bottom + 6, shot.height())};
    int dark = 0;
    for (long y = rc.top; y < rc.bottom; ++y) {
      for (long x = rc.left; x < rc.right; ++x) {
        if (shot.pixel(static_cast<int>(x), static_cast<int>(y)) ==
            CPaintManagerUI::kFocusCueOuterColor) {
          ++dark;
        }
      }
    }
    return dark;
  };
  ASSERT_GT(framed(), 0) << "the clip with the keys is framed";
  Key(Wnd(), Qt::Key_Menu);
  ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() != nullptr; }));
  EXPECT_EQ(framed(), 0) << "the menu's row has the keys and the frame";
  duitest::KeyClick(OpenPopup(), Qt::Key_Escape);
  ASSERT_TRUE(duitest::RunUntil([] { return OpenPopup() == nullptr; }));
  EXPECT_GT(framed(), 0) << "back on the clip";
  EXPECT_EQ(Focused(), a);
  axis->SetPrompts(&prompts);
}

// On a long video most elements lie out of sight: Tab brings the one it reaches into view. After
// the last element the play head is the axis's one stop left, its line none.
TEST_F(TimeAxisKeysTest, TabBringsAnElementOutOfSightIntoView) {
  CHorizontalLayoutUI* host = win.Find<CHorizontalLayoutUI>(L"hor_timeaxis");
  host->SetAttribute(L"hscrollbar", L"true");
  const std::string near = Clip(1000, 2000);
  const std::string far = Clip(60000, 62000);
  Layout();
  host->SetScrollPos({0, 0});
  Layout();
  Focus(kAudioElement, near);
  Key(Wnd(), Qt::Key_Tab);
  ASSERT_EQ(Focused(), far);
  Layout();
  const RECT rc = Rect(kAudioElement, far);
  EXPECT_GT(host->GetScrollPos().cx, 0);
  EXPECT_GE(rc.left, 0);
  EXPECT_LE(rc.right, 1000);
  Key(Wnd(), Qt::Key_Tab);
  EXPECT_EQ(Focused(), "head");
  KeyWith(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), far) << "back from the play head, not to its line";
}
