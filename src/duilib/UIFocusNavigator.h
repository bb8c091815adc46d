#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

#include <utility>
#include <vector>

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// Where a window's keys go: the Tab order, the keyboard groups and regions, the hand-over when
// the control with the keys goes, the dialog's first control, and the frame that shows a
// keyboard user where they are. The paint manager owns one and routes its focus calls here;
// everything that decides where the keys land lives in this one place.
class CFocusNavigator {
 public:
  explicit CFocusNavigator(CPaintManagerUI& pm);
  CFocusNavigator(const CFocusNavigator&) = delete;
  CFocusNavigator& operator=(const CFocusNavigator&) = delete;

  bool NextTabStop(bool bForward);
  bool FocusFrom(CControlUI* pControl);
  bool HandleGroupKey(UINT key);
  // The one way a window's code gives the keys to a control: the first stop at or in it (a
  // group on its current item); framed when a key caused it or the frame was shown already.
  bool HandKeysTo(CControlUI* pControl, bool bFromKeyboard);
  void Leaving(CControlUI* pControl, int index);
  bool HandOver();
  CControlUI* ClickTarget(CControlUI* pControl) const;
  bool NextRegion(bool bForward);
  bool FocusRegion(CControlUI* pRegion);
  bool FocusInitial(LPCTSTR pstrFallback);
  void SetInitialFocus(LPCTSTR pstrNames) { _initialFocus = pstrNames; }
  bool RestoreFocus();

  // The control took the keys / went out of the tree.
  void Focused(CControlUI* pControl);
  void Forget(CControlUI* pControl);

  bool IsCueShown() const { return _cue; }
  bool IsCueDrawn() const;
  void SetCue(bool bShown);
  void PaintCue(HDC hDC);
  // The window gained or lost the keys.
  void Activated(bool bActive);

 private:
  // Where the control that had the keys stood when it went, from its box out to the root.
  struct Place {
    CControlUI* box;
    int index;
    bool floating;
    RECT rc;
  };

  void FocusStop(CControlUI* stop);
  void TakeFromNativeField(CControlUI* target);
  // The first stop at or after `pControl` in the Tab order; null when the window has none.
  CControlUI* StopFrom(CControlUI* pControl);
  // The control at one place that takes the keys; null to look further out.
  CControlUI* SearchPlace(const Place& place, bool fromHidden);
  void RememberRegion(CControlUI* pControl);
  void ShowToolTip();
  void HideToolTip();

  CPaintManagerUI& _pm;
  bool _cue = false;
  // Only compared: the control the keyboard's tool tip was last shown for.
  const CControlUI* _toolTipFocus = nullptr;
  CDuiString _initialFocus;
  std::vector<Place> _gone;
  // The region the control that went lay in: the keys are handed over inside it.
  CControlUI* _goneRegion = nullptr;
  bool _handOverPosted = false;
  // Per region of the window, the control of it that had the keys last.
  std::vector<std::pair<CControlUI*, CControlUI*>> _regionFocus;
};

}  // namespace DuiLib
