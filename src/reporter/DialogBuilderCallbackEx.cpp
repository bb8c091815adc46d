/*
 * Adds the CheckBox control to the skin builder and answers null for other class names.
 */
#include "reporter/DialogBuilderCallbackEx.h"

#include <string>

#include "duilib/UICheckBox.h"

DuiLib::CControlUI* CDialogBuilderCallbackEx::CreateControl(DuiLib::LPCTSTR pstrClass) {
  if (pstrClass != nullptr && std::wstring(pstrClass) == L"CheckBox") {
    return new DuiLib::CCheckBoxUI();
  }
  return nullptr;
}
