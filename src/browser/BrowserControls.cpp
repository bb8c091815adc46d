/*
 * Registers the page functions, then a creator that returns a new, still unowned control on each
 * call.
 */
#include "browser/BrowserControls.h"

#include "browser/CefBrowserControl.h"
#include "browser/JsBridge.h"
#include "ui/CustomCtrlBuildCallback.h"

void RegisterBrowserControls() {
  RegisterJsBridges();
  CustomCtrlBuildCallback::SetCreator(
      L"CefBrowserCtrl", []() -> DuiLib::CControlUI* { return new CefBrowserControl; });
}
