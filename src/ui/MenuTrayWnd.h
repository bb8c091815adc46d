#pragma once

#include "ui/MenuMainConfig.h"

// The tray icon's menu ("MainWnd\TrayMenu.xml"), reported as message 0x1502.
class CMenuTrayWnd : public CFixedMenuWnd {
 public:
  CMenuTrayWnd(DuiLib::HWND owner, int x, int y);
};
