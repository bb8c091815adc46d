#pragma once

#include "duilib/UIList.h"

// The list of the pages' files and of the task list: finds rows by their user data, and keeps
// a companion control of its page as wide as its vertical scroll bar, shown only while the
// scroll bar is.
class CRkUIList : public DuiLib::CListUI {
 public:
  CRkUIList();
  ~CRkUIList() override;

  void Init() override;
  // Items coming and going show or hide the scroll bar without resizing the list: every
  // layout pass brings the companion control along.
  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  void SetScrollSpace(DuiLib::CControlUI* space);

  // The first row, in index order, whose user data is exactly the text; null when none.
  DuiLib::CControlUI* FindItemByUserData(const DuiLib::CDuiString& userData) const;
  int GetVisibleItemCount() const;
  bool UpdateScrollSpace(void* param = nullptr);

  DuiLib::CControlUI* _scrollSpace = nullptr;

 private:
  bool _subscribed = false;
};
