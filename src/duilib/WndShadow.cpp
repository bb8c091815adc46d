#include "duilib/WndShadow.h"

namespace DuiLib {

void CWndShadow::Initialize(void*) {}

bool CWndShadow::Create(HWND hParent, CPaintManagerUI*) {
  m_hParent = hParent;
  return hParent != nullptr;
}

}  // namespace DuiLib
