#include "duilib/UIListItem.h"

#include <cwchar>
#include <string>

#include "duilib/UIControl.h"
#include "duilib/UIRender.h"

namespace DuiLib {

bool SetListInfoAttribute(TListInfoUI& info, LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"itemfont") {
    info.nFont = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  } else if (name == L"itemalign") {
    info.uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
    if (std::wcsstr(pstrValue, L"center")) info.uTextStyle |= DT_CENTER;
    if (std::wcsstr(pstrValue, L"right")) info.uTextStyle |= DT_RIGHT;
  } else if (name == L"itemtextpadding") {
    info.rcTextPadding = ParseRect(pstrValue);
  } else if (name == L"itemtextcolor") {
    info.dwTextColor = ParseColor(pstrValue);
  } else if (name == L"itembkcolor") {
    info.dwBkColor = ParseColor(pstrValue);
  } else if (name == L"itemselectedtextcolor") {
    info.dwSelectedTextColor = ParseColor(pstrValue);
  } else if (name == L"itemselectedbkcolor") {
    info.dwSelectedBkColor = ParseColor(pstrValue);
  } else if (name == L"itemhottextcolor") {
    info.dwHotTextColor = ParseColor(pstrValue);
  } else if (name == L"itemhotbkcolor") {
    info.dwHotBkColor = ParseColor(pstrValue);
  } else if (name == L"itemlinecolor") {
    info.dwLineColor = ParseColor(pstrValue);
  } else {
    return false;
  }
  return true;
}

void PaintListRowBk(HDC hDC, const RECT& rcItem, const TListInfoUI& info, DWORD dwOwnBkColor,
                    bool bSelected, bool bHot) {
  DWORD color = dwOwnBkColor ? dwOwnBkColor : info.dwBkColor;
  if (bSelected && info.dwSelectedBkColor) {
    color = info.dwSelectedBkColor;
  } else if (bHot && info.dwHotBkColor) {
    color = info.dwHotBkColor;
  }
  if (color) CRenderEngine::DrawColor(hDC, rcItem, color);
  if (info.dwLineColor) {
    CRenderEngine::DrawColor(hDC, {rcItem.left, rcItem.bottom - 1, rcItem.right, rcItem.bottom},
                             info.dwLineColor);
  }
}

}  // namespace DuiLib
