#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dubbing/TimeAxisTestSupport.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"
#include "duilib/UIManager.h"

// The time axis in a window of its own at level 11 over a 3-minute video, its callbacks
// recorded and its questions answered from a script.
namespace axistest {

using Log = std::vector<std::string>;

// The menu window on screen, if one is.
inline QWidget* OpenPopup() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w->windowType() == Qt::Popup) return w;
  }
  return nullptr;
}

inline constexpr int kAudioY = 52;     // middle of the audio track
inline constexpr int kMufflingY = 80;  // of the muffling track
inline constexpr int kSubtitleY = 108;

// Window x of a time at level 11 (90 px a second from x 7).
inline int X(int ms) { return 7 + ms * 90 / 1000; }

class TimeAxisUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    ASSERT_TRUE(win.Open(1000, 200));
    axis = new CTimeAxisUI;
    calls.axis = axis;
    axis->SetCallback(&calls, "", "", 0);
    axis->SetPrompts(&prompts);
    axis->SetFixedWidth(10);
    win.Find<DuiLib::CHorizontalLayoutUI>(L"hor_timeaxis")->Add(axis);
    Load(180000);
  }
  void TearDown() override {
    win.Close(0);
    duitest::RunUntil([] { return true; });
  }

  // As the dubbing page loads a video.
  void Load(int duration, int level = 11) {
    axis->SetDuration(duration);
    axis->SetPlayPos(0, false);
    axis->SetZoom(level, false);
    Layout();
  }
  void Layout() { win.pm.UpdateLayout(); }
  DuiLib::HWND Wnd() { return win.GetHWND(); }
  DuiLib::RECT Rect(int kind, const std::string& id) {
    DuiLib::COptionUI* c = axis->FindElementControl(kind, id);
    return c ? c->GetPos() : DuiLib::RECT{};
  }
  // Counts the deletions of an element's control: a control removed from inside its own
  // handler is deleted once the event is over, not at once and not never.
  std::shared_ptr<int> WatchDeletion(int kind, const std::string& id) {
    auto deleted = std::make_shared<int>(0);
    DuiLib::COptionUI* c = axis->FindElementControl(kind, id);
    EXPECT_NE(c, nullptr);
    if (c)
      c->OnDestroy += [deleted](void*) {
        ++*deleted;
        return true;
      };
    return deleted;
  }
  std::string Clip(int begin, int end) {
    return axis->AddAudioElement(L"/tmp/a.mp3", "", L"配音片段", begin, end, 0, 1, "");
  }
  void Click(int x, int y) {
    Press(Wnd(), x, y);
    Release(Wnd(), x, y);
  }

  // On white, as the dubbing page shows it: the window paints no background of its own, so a
  // picture of it would otherwise hold, between the tracks, whatever the memory held before.
  duitest::TestWindow win{
      LR"(<Window size="1000,200"><HorizontalLayout name="hor_timeaxis" bkcolor="#FFFFFFFF"/></Window>)"};
  CTimeAxisUI* axis = nullptr;
  RecordingCallback calls;
  ScriptedPrompts prompts;
};

}  // namespace axistest
