#include "pages/MainWndPageCalls.h"

#include "duilib/UIControl.h"

// Until the page base exists every item is a notice: nothing to call.
namespace MainWndPageCalls {

bool IsPage(DuiLib::CControlUI*) { return false; }
void SetPageKind(DuiLib::CControlUI*, int) {}
void OnPageSelected(DuiLib::CControlUI*) {}
void PlayPreview(DuiLib::CControlUI*, bool) {}
void OnUserLogin(DuiLib::CControlUI*) {}
void OnUserLogout(DuiLib::CControlUI*) {}
void OnDropFiles(DuiLib::CControlUI*, const std::vector<std::wstring>&) {}
void SetOutputPath(DuiLib::CControlUI*, const std::wstring&) {}

}  // namespace MainWndPageCalls
