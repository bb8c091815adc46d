#pragma once

#include <string>

#include "browser/CefBrowserControl.h"
#include "ui/BaseWnd.h"

namespace browser_test {

// A window whose skin holds the browser control the way the login windows' skins do.
class BrowserTestWnd : public BaseWnd {
 public:
  // `above`: controls of the skin over the browser (a field beside the page).
  explicit BrowserTestWnd(const std::wstring& attributes = L"", const std::wstring& above = L"") {
    SetClassAndTitle(L"BrowserTestWnd", L"browser");
    _skinPath = L"<Window size=\"800,600\"><VerticalLayout inset=\"10,20,10,10\">" + above +
                L"<CefBrowserCtrl name=\"cef_browser_web\" " + attributes +
                L"/></VerticalLayout></Window>";
    _style = DuiLib::WS_POPUP;
    _shadowEnabled = false;
  }
  DuiLib::CControlUI* Found() { return _pm.FindControl(L"cef_browser_web"); }
  CefBrowserControl* Control() { return dynamic_cast<CefBrowserControl*>(Found()); }
};

}  // namespace browser_test
