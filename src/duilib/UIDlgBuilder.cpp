/*
 * Gets a skin template for the given XML and has it build the controls, keeping the last failure's
 * text for the caller.
 */
#include "duilib/UIDlgBuilder.h"

#include <string>

#include "base/Logger.h"
#include "duilib/UISkinTemplate.h"

namespace DuiLib {

CControlUI* CDialogBuilder::Create(LPCTSTR xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
  m_sError.clear();
  std::wstring error;
  CControlUI* first = nullptr;
  if (const auto skin = CSkinTemplate::Shared(xml ? xml : L"", error)) {
    first = skin->Build(pCallback, pManager, pParent, error);
  }
  // Reached with null both when no template was obtained and when its build gave no control; both
  // steps share one error text.
  if (!first) {
    m_sError = error;
    LOG_ERROR(L"DuiLib: %ls", m_sError.c_str());
  }
  return first;
}

}  // namespace DuiLib
