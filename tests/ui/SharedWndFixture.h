#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "duilib/TestWindow.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "ui/BaseWnd.h"
#include "ui/UIMgr.h"

namespace shared_wnd_test {

// The window pop-ups stand over: a plain window of a fixed size at a fixed place.
class OwnerWnd : public BaseWnd {
 public:
  OwnerWnd() {
    SetClassAndTitle(L"OwnerWndClass", L"owner");
    _skinPath = L"<Window size=\"1000,600\"><VerticalLayout bkcolor=\"#FFF5F6F8\"/></Window>";
    _style = DuiLib::WS_POPUP;
    _shadowEnabled = false;
  }
};

// The client's own skins from the source tree, and a main window at (100, 50).
class SharedWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UIMgr::Instance().ResetExitingForTests();
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
    main = std::make_shared<OwnerWnd>();
    ASSERT_TRUE(main->Create(nullptr, 100, 50));
    main->MoveWindow(100, 50, 1000, 600);
    main->ShowWindow(true, true);
    UIMgr::Instance().SetMainWnd(main, nullptr);
  }
  void TearDown() override {
    UIMgr::Instance().CloseAllWnd();
    UIMgr::Instance().SetMainWnd(nullptr, nullptr);
    UIMgr::Instance().ResetExitingForTests();
    main.reset();
    duitest::RunUntil([] { return false; }, 1);
    DuiLib::CPaintManagerUI::Term();
  }

  // Runs the action once, on the newest open pop-up of type W, as soon as it is shown.
  template <class W>
  static void WhenOpen(std::function<void(W&)> action) {
    WhenShownIn<W>(
        []() -> const auto& { return UIMgr::Instance().GetPopWnds(); }, std::move(action));
  }

  // The same over one of the window manager's lists of windows.
  template <class W, class ListOf>
  static void WhenShownIn(ListOf listOf, std::function<void(W&)> action) {
    auto* poll = new QTimer();
    QObject::connect(poll, &QTimer::timeout, [poll, listOf, action]() {
      const auto& wnds = listOf();
      for (auto it = wnds.rbegin(); it != wnds.rend(); ++it) {
        auto* wnd = dynamic_cast<W*>(*it);
        if (!wnd || !wnd->GetHWND() || !wnd->GetHWND()->isVisible()) continue;
        poll->stop();
        poll->deleteLater();
        wnd->GetPaintManager().UpdateLayout();
        action(*wnd);
        return;
      }
    });
    poll->start(1);
  }

  static void ClickNamed(BaseWnd& wnd, const wchar_t* name) {
    DuiLib::CControlUI* control = wnd.GetPaintManager().FindControl(name);
    ASSERT_NE(control, nullptr) << "no control named "
                                << QString::fromWCharArray(name).toStdString();
    ASSERT_TRUE(control->IsVisible());
    duitest::ClickControl(wnd.GetHWND(), control);
  }

  static void PressKey(BaseWnd& wnd, int key) {
    duitest::KeyClick(wnd.GetHWND(), static_cast<Qt::Key>(key));
  }

  std::shared_ptr<OwnerWnd> main;
};

}  // namespace shared_wnd_test
