#pragma once

#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIListRow.h"

namespace DuiLib {

// A list row that holds controls; a press on the row itself sends "itemclick" and selects it.
class CListContainerElementUI : public CListRowUI<CHorizontalLayoutUI> {
 public:
  CListContainerElementUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void DoEvent(TEventUI& event) override;
};

}  // namespace DuiLib
