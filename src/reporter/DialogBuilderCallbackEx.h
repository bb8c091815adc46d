#pragma once

#include "duilib/UIDlgBuilder.h"

// The reporter's skin classes beyond the builder's own: "CheckBox". The animated button of
// the Windows skin ("ButtonGif") has no control here and is skipped like any unknown class.
class CDialogBuilderCallbackEx : public DuiLib::IDialogBuilderCallback {
 public:
  DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override;
};
