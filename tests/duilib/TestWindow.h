#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "duilib/UIControl.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"

namespace duitest {

// A window built from XML text that records every notification it receives.
class TestWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
 public:
  explicit TestWindow(std::wstring xml, DuiLib::IDialogBuilderCallback* cb = nullptr)
      : _xml(std::move(xml)), _callback(cb) {}

  DuiLib::LPCTSTR GetWindowClassName() const override { return L"TestWindow"; }

  DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    messages.push_back(msg);
    if (msg == DuiLib::WM_CREATE) {
      pm.Init(GetHWND());
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root = builder.Create(_xml.c_str(), nullptr, _callback, &pm);
      if (!root) return -1;
      pm.AttachDialog(root);
      pm.AddNotifier(this);
      return 0;
    }
    if (msg == DuiLib::WM_TIMER) timers.push_back(static_cast<int>(w));
    if (msg == DuiLib::WM_DROPFILES) drops.push_back(DuiLib::DragQueryFiles(w));
    DuiLib::LRESULT r = 0;
    if (pm.GetPaintWindow() && pm.MessageHandler(msg, w, l, r)) return r;
    return CWindowWnd::HandleMessage(msg, w, l);
  }

  void Notify(DuiLib::TNotifyUI& msg) override {
    notes.push_back({msg.sType, msg.pSender ? std::wstring(msg.pSender->GetName()) : L"",
                     msg.wParam, msg.lParam});
  }

  // Creates, sizes and shows the window, then lays it out.
  bool Open(int cx, int cy) {
    if (!Create(nullptr, L"test", DuiLib::WS_POPUP, 0, 0, 0, cx, cy)) return false;
    ShowWindow(true, false);
    pm.UpdateLayout();
    return true;
  }

  template <class T>
  T* Find(const wchar_t* name) {
    return static_cast<T*>(pm.FindControl(name));
  }

  struct Note {
    std::wstring type;
    std::wstring sender;
    DuiLib::WPARAM wParam;
    DuiLib::LPARAM lParam;
  };
  std::vector<Note> notes;
  std::vector<DuiLib::UINT> messages;
  std::vector<int> timers;
  std::vector<std::vector<std::wstring>> drops;
  DuiLib::CPaintManagerUI pm;

 private:
  std::wstring _xml;
  DuiLib::IDialogBuilderCallback* _callback;
};

// Presses and releases the left button at a point of the window, as the user's click goes.
inline void Click(DuiLib::HWND hwnd, int x, int y) {
  const QPointF local(x, y);
  const QPointF global = hwnd->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(hwnd, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(hwnd, &release);
}

inline void ClickControl(DuiLib::HWND hwnd, DuiLib::CControlUI* c) {
  const DuiLib::RECT& rc = c->GetPos();
  Click(hwnd, (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

// Runs the loop until done() holds; fails after a generous bound instead of hanging.
inline bool RunUntil(const std::function<bool()>& done, int boundMs = 5000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&]() {
    if (done()) loop.quit();
  });
  poll.start(1);
  QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace duitest
