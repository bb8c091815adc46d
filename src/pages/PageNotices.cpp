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

IPageNotices& GetPageNotices() {
  static DefaultPageNotices defaults;
  return g_notices ? *g_notices : defaults;
}

void SetPageNotices(IPageNotices* notices) { g_notices = notices; }
