#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"
#include "support/LoopUntil.h"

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

// User input goes in through the window system, as the platform hands it to Qt: QTest on the
// window's QWindow, so that Qt's mouse grab, implicit grab, focus-on-click and disabled-window
// handling decide who gets it, exactly as they do for a real user. Points are in the
// coordinates of `hwnd`, which may be a child widget of the window.
namespace detail {

inline QWindow* WindowOf(DuiLib::HWND hwnd) {
  QWidget* top = hwnd ? hwnd->window() : nullptr;
  QWindow* window = top ? top->windowHandle() : nullptr;
  if (!window) qWarning("duitest: input to a window that was never shown");
  return window;
}

inline void Mouse(QTest::MouseAction action, DuiLib::HWND hwnd, QPoint local,
                  Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWindow* window = WindowOf(hwnd);
  if (!window) return;
  const QPoint at = hwnd->mapTo(hwnd->window(), local);
  if (!at.isNull()) {
    QTest::mouseEvent(action, window, button, mods, at);
    return;
  }
  // QTest reads a null point as "the middle of the window"; the corner goes the same way by
  // hand, with QTest's own clock and button state.
  using QTestPrivate::qtestMouseButtons;
  const QPointF global = window->mapToGlobal(QPointF(at));
  const auto send = [&](QEvent::Type type, Qt::MouseButton b) {
    qt_handleMouseEvent(window, QPointF(at), global, qtestMouseButtons, b, type, mods,
                        ++QTest::lastMouseTimestamp);
  };
  switch (action) {
    case QTest::MouseMove:
      send(QEvent::MouseMove, Qt::NoButton);
      break;
    case QTest::MouseDClick:
      qtestMouseButtons.setFlag(button, true);
      send(QEvent::MouseButtonPress, button);
      qtestMouseButtons.setFlag(button, false);
      send(QEvent::MouseButtonRelease, button);
      [[fallthrough]];
    case QTest::MousePress:
    case QTest::MouseClick:
      qtestMouseButtons.setFlag(button, true);
      send(QEvent::MouseButtonPress, button);
      if (action == QTest::MousePress) break;
      [[fallthrough]];
    case QTest::MouseRelease:
      qtestMouseButtons.setFlag(button, false);
      send(QEvent::MouseButtonRelease, button);
      QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
      break;
  }
  QCoreApplication::processEvents();
}

}  // namespace detail

// Presses and releases the left button at a point of the window, as the user's click goes.
inline void Click(DuiLib::HWND hwnd, int x, int y) {
  detail::Mouse(QTest::MouseClick, hwnd, {x, y});
}
inline void RightClick(DuiLib::HWND hwnd, int x, int y) {
  detail::Mouse(QTest::MouseClick, hwnd, {x, y}, Qt::RightButton);
}
inline void DoubleClick(DuiLib::HWND hwnd, int x, int y) {
  detail::Mouse(QTest::MouseDClick, hwnd, {x, y});
}
inline void Press(DuiLib::HWND hwnd, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  detail::Mouse(QTest::MousePress, hwnd, {x, y}, button);
}
inline void Release(DuiLib::HWND hwnd, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  detail::Mouse(QTest::MouseRelease, hwnd, {x, y}, button);
}
// Moves the pointer there, with whatever buttons are held.
inline void MoveTo(DuiLib::HWND hwnd, int x, int y) {
  detail::Mouse(QTest::MouseMove, hwnd, {x, y}, Qt::NoButton);
}

// Presses and releases a key in the window; it goes to the window's focus widget.
inline void KeyClick(DuiLib::HWND hwnd, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (QWindow* window = detail::WindowOf(hwnd)) QTest::keyClick(window, key, mods);
}
inline void KeyPress(DuiLib::HWND hwnd, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (QWindow* window = detail::WindowOf(hwnd)) QTest::keyPress(window, key, mods);
}
inline void KeyRelease(DuiLib::HWND hwnd, Qt::Key key,
                       Qt::KeyboardModifiers mods = Qt::NoModifier) {
  if (QWindow* window = detail::WindowOf(hwnd)) QTest::keyRelease(window, key, mods);
}

inline QPoint CenterOf(DuiLib::CControlUI* c) {
  const DuiLib::RECT& rc = c->GetPos();
  return {static_cast<int>((rc.left + rc.right) / 2), static_cast<int>((rc.top + rc.bottom) / 2)};
}

inline void ClickControl(DuiLib::HWND hwnd, DuiLib::CControlUI* c) {
  // A person clicks what is drawn, and drawing lays out what changed first; a test on a busy
  // machine may come before the paint, so it lays the window out as the paint would.
  if (DuiLib::CPaintManagerUI* pm = c->GetManager()) pm->UpdateLayout();
  const QPoint p = CenterOf(c);
  Click(hwnd, p.x(), p.y());
}

// Runs the loop until done() holds, never asking it again after that; fails after a generous
// bound instead of hanging.
inline bool RunUntil(const std::function<bool()>& done, int boundMs = 5000) {
  return testing_support::LoopUntil(done, boundMs, 1);
}

// The name of the control with the window's keys; "(none)" when no control has them.
inline std::wstring FocusName(DuiLib::CPaintManagerUI& pm) {
  DuiLib::CControlUI* focus = pm.GetFocus();
  return focus ? std::wstring(focus->GetName()) : L"(none)";
}

// Runs the loop until the keys come to the control of that name; false after the bound.
inline bool RunUntilFocusOn(DuiLib::CPaintManagerUI& pm, const std::wstring& name) {
  return RunUntil([&] { return FocusName(pm) == name; });
}

// The names of the controls of the tree marked focused, as the window's probe reports them
// (the rows a combo keeps while its list is closed among them): one at most in a window.
inline std::vector<std::wstring> FocusedNames(DuiLib::CControlUI* root) {
  std::vector<std::wstring> names;
  if (!root) return names;
  if (root->IsFocused())
    names.emplace_back(root->GetName().IsEmpty() ? root->GetText().GetData()
                                                 : root->GetName().GetData());
  if (auto* box = dynamic_cast<DuiLib::CContainerUI*>(root)) {
    for (int i = 0; i < box->GetCount(); ++i) {
      for (std::wstring& name : FocusedNames(box->GetItemAt(i))) names.push_back(std::move(name));
    }
  }
  return names;
}

}  // namespace duitest
