#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// Asked for every XML element whose class the builder does not know; null skips the element.
class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;
};

// Builds a control tree from an XML skin: a file of the skin package, or XML text when the
// argument starts with "<". The root "Window" element's attributes, "Font" and "Default"
// elements go to the paint manager; every other element is a control.
class CDialogBuilder {
 public:
  CControlUI* Create(LPCTSTR xml, LPCTSTR type = nullptr,
                     IDialogBuilderCallback* pCallback = nullptr,
                     CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
  // The last failure: "<file>:<line>: <reason>" for unreadable XML, or a missing file.
  const CDuiString& GetLastErrorMessage() const { return m_sError; }

 private:
  CDuiString m_sError;
};

// A new control for a built-in class name ("Button", "VerticalLayout", ...), or null.
CControlUI* CreateBuiltinControl(LPCTSTR pstrClass);

}  // namespace DuiLib
