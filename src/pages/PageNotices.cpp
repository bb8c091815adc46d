/*
 * Sends a toast to the window it is raised on, or to the window manager when that window is null
 * or has no handle, and the busy notice to the main window if there is one.
 */
#include "pages/PageNotices.h"

#include "ui/BaseWnd.h"
#include "ui/UIMgr.h"

namespace {

class DefaultPageNotices : public IPageNotices {
 public:
  void ShowToast(BaseWnd* on, const std::wstring& text, int kind) override {
    if (on && on->GetHWND()) {
      on->ShowToast(text, kind);
    } else {
      UIMgr::Instance().ShowToast(text, "", nullptr, 0);
    }
  }
};

IPageNotices* g_notices = nullptr;

}  // namespace

void IPageNotices::ShowBusy(const std::wstring& text) {
  if (std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd()) main->ShowBusyToast(text);
}

void IPageNotices::HideBusy() {
  if (std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd()) main->HideBusyToast();
}

IPageNotices& GetPageNotices() {
  static DefaultPageNotices defaults;
  return g_notices ? *g_notices : defaults;
}

// The pointer is kept without ownership, so a replacement must stay alive until it is reset.
void SetPageNotices(IPageNotices* notices) { g_notices = notices; }
