#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "duilib/UIDefs.h"

class QSystemTrayIcon;

// The main window's tray icon. Its mouse messages reach the window as the tray callback
// message, as the desktop's notification area would send them. Absent when the desktop has no
// notification area (plain X servers, many Wayland desktops).
class MainWndTray : public QObject {
  Q_OBJECT
 public:
  // Null when no system tray is available.
  static std::unique_ptr<MainWndTray> Create(DuiLib::HWND window, DuiLib::UINT callbackMessage,
                                             const std::wstring& tip);
  ~MainWndTray() override;
  void Remove();

 private:
  MainWndTray(DuiLib::HWND window, DuiLib::UINT callbackMessage);
  DuiLib::HWND _window;
  DuiLib::UINT _message;
  std::unique_ptr<QSystemTrayIcon> _icon;
};
