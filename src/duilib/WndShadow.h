#pragma once

#include <memory>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CPaintManagerUI;
class CShadowWidget;

// The drop shadow around a frameless window. Where a compositor runs it is a companion
// window, translucent and deaf to input, that follows its owner and paints the nine-patch
// image (SetBkImage) in a margin of SetBorder around it; it hides while the owner is hidden,
// minimised or maximised. Without a compositor a translucent margin would paint black, so the
// owner gets a one-pixel frame in the skin's "bordercolor" instead.
class CWndShadow {
 public:
  CWndShadow();
  ~CWndShadow();
  CWndShadow(const CWndShadow&) = delete;
  CWndShadow& operator=(const CWndShadow&) = delete;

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
  // The owner has painted once: the shadow may show from now on.
  void SetPrepared(bool bPrepared);
  bool IsPrepared() const { return m_bPrepared; }

  // The companion window (null without a compositor or before Create).
  HWND GetShadowWindow() const;
  // The frame colour used where no compositor runs.
  static constexpr DWORD kDefaultBorderColor = 0xFFD5D9E0;

 private:
  friend class CShadowWidget;
  CDuiString m_sImage;
  RECT m_rcBorder;
  HWND m_hParent = nullptr;
  CPaintManagerUI* m_pManager = nullptr;
  bool m_bPrepared = false;
  std::unique_ptr<CShadowWidget> m_pWidget;
};

}  // namespace DuiLib
