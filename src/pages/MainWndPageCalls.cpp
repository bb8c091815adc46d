#include "pages/MainWndPageCalls.h"

#include "duilib/UIControl.h"
#include "ui/PageBody.h"

namespace MainWndPageCalls {

namespace {

// A page this build lacks is a plain notice, not a page: it takes none of these calls.
CPageBody* Page(DuiLib::CControlUI* item) { return dynamic_cast<CPageBody*>(item); }

}  // namespace

bool IsPage(DuiLib::CControlUI* item) { return Page(item) != nullptr; }

void SetPageKind(DuiLib::CControlUI* item, int kind) {
  if (CPageBody* page = Page(item)) page->SetPageKind(kind);
}

void OnPageSelected(DuiLib::CControlUI* item) {
  if (CPageBody* page = Page(item)) page->OnPageSelected();
}

void PlayPreview(DuiLib::CControlUI* item, bool play) {
  if (CPageBody* page = Page(item)) page->PlayPreview(play);
}

void OnUserLogin(DuiLib::CControlUI* item) {
  if (CPageBody* page = Page(item)) page->OnUserLogin();
}

void OnUserLogout(DuiLib::CControlUI* item) {
  if (CPageBody* page = Page(item)) page->OnUserLogout();
}

void OnDropFiles(DuiLib::CControlUI* item, const std::vector<std::wstring>& files) {
  if (CPageBody* page = Page(item)) page->OnDropFiles(files);
}

}  // namespace MainWndPageCalls
