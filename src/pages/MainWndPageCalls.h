#pragma once

#include <string>
#include <vector>

namespace DuiLib {
class CControlUI;
}

// What the main window asks of a "tab_body" item that is a tool page; an item that is not a
// page (a page this build lacks) ignores every call.
namespace MainWndPageCalls {

bool IsPage(DuiLib::CControlUI* item);
void SetPageKind(DuiLib::CControlUI* item, int kind);
void OnPageSelected(DuiLib::CControlUI* item);
void PlayPreview(DuiLib::CControlUI* item, bool play);
void OnUserLogin(DuiLib::CControlUI* item);
void OnUserLogout(DuiLib::CControlUI* item);
void OnDropFiles(DuiLib::CControlUI* item, const std::vector<std::wstring>& files);

}  // namespace MainWndPageCalls
