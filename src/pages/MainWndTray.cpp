/*
 * Connects Qt's tray icon to the window's message handling: left, double and right clicks become
 * mouse message numbers, posted to the window under the caller's callback message. The object owns
 * the icon, which lives until Remove or destruction. Create returns null without a tray, and
 * callers must handle that.
 */
#include "pages/MainWndTray.h"

#include <QApplication>
#include <QSystemTrayIcon>

#include "duilib/WindowWnd.h"

std::unique_ptr<MainWndTray> MainWndTray::Create(DuiLib::HWND window, DuiLib::UINT callbackMessage,
                                                 const std::wstring& tip) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return nullptr;
  std::unique_ptr<MainWndTray> tray(new MainWndTray(window, callbackMessage));
  tray->_icon = std::make_unique<QSystemTrayIcon>(QApplication::windowIcon());
  // The notification area's tip holds 127 characters.
  tray->_icon->setToolTip(QString::fromStdWString(tip.substr(0, 127)));
  // The tray object is the connection's context, so Qt drops the connection with it and the
  // captured raw pointer is not used after its end.
  QObject::connect(tray->_icon.get(), &QSystemTrayIcon::activated, tray.get(),
                   [t = tray.get()](QSystemTrayIcon::ActivationReason reason) {
                     DuiLib::UINT mouse = 0;
                     switch (reason) {
                       case QSystemTrayIcon::Trigger:
                         mouse = DuiLib::WM_LBUTTONUP;
                         break;
                       case QSystemTrayIcon::DoubleClick:
                         mouse = DuiLib::WM_LBUTTONDBLCLK;
                         break;
                       case QSystemTrayIcon::Context:
                         mouse = DuiLib::WM_RBUTTONUP;
                         break;
                       default:
                         return;
                     }
                     // The window is looked up by its handle at each click; when it is no longer
                     // found, the click is dropped.
                     if (auto* w = DuiLib::CWindowWnd::FromHWND(t->_window)) {
                       w->PostMessage(t->_message, 1, static_cast<DuiLib::LPARAM>(mouse));
                     }
                   });
  tray->_icon->show();
  return tray;
}

MainWndTray::MainWndTray(DuiLib::HWND window, DuiLib::UINT callbackMessage)
    : _window(window), _message(callbackMessage) {}

// Defined here because the header only forward-declares QSystemTrayIcon, and unique_ptr needs the
// complete type to delete it.
MainWndTray::~MainWndTray() = default;

void MainWndTray::Remove() {
  if (_icon) _icon->hide();
  _icon.reset();
}
