#include "ui/RkUIList.h"

#include "duilib/UIScrollBar.h"

CRkUIList::CRkUIList() = default;

CRkUIList::~CRkUIList() = default;

void CRkUIList::Init() {
  CListUI::Init();
  // Init runs again when the list moves to another parent: subscribe once.
  if (_subscribed) return;
  _subscribed = true;
  OnSize += DuiLib::MakeDelegate(this, &CRkUIList::UpdateScrollSpace);
  if (DuiLib::CScrollBarUI* bar = GetVerticalScrollBar()) {
    bar->OnSize += DuiLib::MakeDelegate(this, &CRkUIList::UpdateScrollSpace);
  }
}

void CRkUIList::SetPos(DuiLib::RECT rc, bool bNeedInvalidate) {
  CListUI::SetPos(rc, bNeedInvalidate);
  UpdateScrollSpace();
}

void CRkUIList::SetScrollSpace(DuiLib::CControlUI* space) {
  _scrollSpace = space;
  UpdateScrollSpace();
}

DuiLib::CControlUI* CRkUIList::FindItemByUserData(const DuiLib::CDuiString& userData) const {
  for (int i = 0; i < GetCount(); ++i) {
    DuiLib::CControlUI* item = GetItemAt(i);
    if (item && item->GetUserData() == userData) return item;
  }
  return nullptr;
}

int CRkUIList::GetVisibleItemCount() const {
  int count = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const DuiLib::CControlUI* item = GetItemAt(i);
    if (item && item->IsVisibleFlag()) ++count;
  }
  return count;
}

bool CRkUIList::UpdateScrollSpace(void*) {
  if (!_scrollSpace) return true;
  DuiLib::CScrollBarUI* bar = GetVerticalScrollBar();
  if (bar && bar->IsVisibleFlag()) {
    _scrollSpace->SetFixedWidth(bar->GetFixedWidth());
    _scrollSpace->SetVisible(true);
  } else {
    _scrollSpace->SetVisible(false);
  }
  return true;
}
