#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CPaintManagerUI;

// The drop shadow around a frameless window. Painting it needs a compositing window manager;
// without one (offscreen, Xvfb) it keeps its settings and draws nothing.
class CWndShadow {
 public:
  static void Initialize(void* instance);
  void SetBkImage(LPCTSTR image) { m_sImage = image; }
  const CDuiString& GetBkImage() const { return m_sImage; }
  void SetBorder(int left, int top, int right, int bottom) {
    m_rcBorder = {left, top, right, bottom};
  }
  void SetBorder(int size) { SetBorder(size, size, size, size); }
  RECT GetBorder() const { return m_rcBorder; }
  bool Create(HWND hParent, CPaintManagerUI* pManager);
  bool IsCreated() const { return m_hParent != nullptr; }
  void SetPrepared(bool bPrepared) { m_bPrepared = bPrepared; }
  bool IsPrepared() const { return m_bPrepared; }

 private:
  CDuiString m_sImage;
  RECT m_rcBorder;
  HWND m_hParent = nullptr;
  bool m_bPrepared = false;
};

}  // namespace DuiLib
