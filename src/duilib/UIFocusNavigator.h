#pragma once

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace DuiLib {

class CControlUI;
class CListUI;
class CPaintManagerUI;
namespace tabstops {
class GroupItems;
}

// Where a window's keys go: the Tab order, the keyboard groups and regions, the hand-over when
// the control with the keys goes, the dialog's first control, and the frame that shows a
// keyboard user where they are. The paint manager owns one and routes its focus calls here;
// everything that decides where the keys land lives in this one place.
class CFocusNavigator {
 public:
  explicit CFocusNavigator(CPaintManagerUI& pm);
  CFocusNavigator(const CFocusNavigator&) = delete;
  CFocusNavigator& operator=(const CFocusNavigator&) = delete;

  // Tab and shift+Tab: the keys go to the next (previous) field or button of the window in the
  // skin's order, round from the last to the first; framed unless a native field shows its
  // caret. False when the window has none.
  bool NextTabStop(bool bForward = true);
  // The keys go to the first field or button at or after the control in that order (the first
  // of the window when none follows), framed only where the frame was shown already. False when
  // the window has none.
  bool FocusFrom(CControlUI* pControl);
  // Arrows, Home, End, Return and space on the focused item of a keyboard group (a control with
  // "tabgroup"); false when the focus is on no such item or the key is none of these.
  bool HandleGroupKey(UINT key);
  // The one way a window's code gives the keys to a control after an action: the first stop at
  // or in it (an item of a group becomes the group's current one; a region gets them where it
  // had them last). Framed when a key caused it (bFromKeyboard, or a key is being handled), or
  // when the frame was shown already. False when the control is hidden or has nothing to take
  // them.
  bool HandKeysTo(CControlUI* pControl, bool bFromKeyboard);
  // A row of a pop-up list (a menu's, an open drop-down's) reached by the keys: it gets them,
  // framed, and lights as under the pointer while the row lit before goes dark.
  void FocusPopupRow(CControlUI* pRow);
  // A box at work or waiting (a page reading a file, a bubble of choices the pointer opened)
  // takes the keys itself: no control in it stands ready for a Return or space meanwhile, and
  // none is framed. They stay there until ReleaseKeys or until someone gives them elsewhere.
  // False when the box is hidden.
  bool HoldKeys(CControlUI* pBox);
  // Whether the keys are on the box or a control inside it.
  bool HasKeysIn(const CControlUI* pBox) const;
  // The box's work ended: the keys go to the first of `heirs` that can take them, as HandKeysTo
  // gives them, framed if they were when the box took them. Nothing when the box no longer holds
  // them (given elsewhere meanwhile, or never held); false then and when no heir took them.
  bool ReleaseKeys(CControlUI* pBox, std::initializer_list<CControlUI*> heirs);
  // The control that has the keys, or a box holding it, is about to be removed or hidden: the
  // keys go, once the change is over, to the nearest control that can take them (the next item
  // of the box, else the previous; what a tab layout shows instead; for a floating box, the
  // control nearest to where it stood), unless something else took them meanwhile. `index` is
  // the control's place in its box when the box no longer lists it.
  void Leaving(CControlUI* pControl, int index = -1);
  // Gives the keys now to the neighbour a pending Leaving chose; false when none is due (or none
  // is there yet: the keys wait for the region they were in to show one).
  bool HandOver();
  // What a click on the control gives the keys to, asked as often as needed, changing nothing:
  // the control the "clickfocus" of the control or a box it lies in names (清空's text), else
  // the item of a keyboard group it lies in (a tree's row rather than the label inside it),
  // else the field, button, drop-down or keyboard stop it is or lies in. Null when the click
  // takes no keys: a label, blank space, a scroll bar, a control marked "clickfocus" false (a
  // tool bar's button, a title bar's –, □ and ✕), a named control not shown; the keys then stay
  // where they are, as on every desktop, the caret and the frame with them.
  CControlUI* ClickTarget(CControlUI* pControl) const;
  // A press of the pointer on the control: the keys go where ClickTarget says, unframed; an item
  // of a group becomes the one the group is entered on.
  void Clicked(CControlUI* pControl);
  // F6 and shift+F6: the keys go to the next (previous) region of the window ("keyregion"), on
  // the control of it that had them last, else its first; framed. False without regions.
  bool NextRegion(bool bForward = true);
  // The keys go to the region, as F6 takes them there.
  bool FocusRegion(CControlUI* pRegion);
  // A dialog opening: the keys go to the first control its skin names that can take them
  // ("initfocus" of the Window, names apart by commas), else to the named fallback (its default
  // button), else to its first field or button; framed unless a native field shows its caret. A
  // control the window's own code focused before keeps the keys, framed. False when the window
  // has nothing to focus.
  bool FocusInitial(LPCTSTR pstrFallback = nullptr);
  void SetInitialFocus(LPCTSTR pstrNames) { _initialFocus = pstrNames; }
  // Gives the keys back to the focused control, its native field or the window (a box that held
  // the window has gone); false without a window.
  bool RestoreFocus();

  // The control took the keys / went out of the tree.
  void Focused(CControlUI* pControl);
  void Forget(CControlUI* pControl);

  // The frame around a windowless control that took the keys from the keyboard: a dark ring
  // along the control's edge with a light one inside it.
  bool IsCueShown() const { return _cue; }
  // Whether the frame is on the screen now: shown, on a windowless control, in the window that
  // has the keys.
  bool IsCueDrawn() const;
  // Shown by a window that moves the keyboard's focus itself, in answer to a key.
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
  // The keys walk to the group's item at `index`, framed: a list's row becomes its selection.
  void WalkGroupTo(CControlUI* group, const tabstops::GroupItems& items, int index);
  // The frame follows the keys where `bShown` and the control that has them is windowless (a
  // native field shows its caret instead); true when some control has them.
  bool CueFocus(bool bShown);
  void TakeFromNativeField(CControlUI* target);
  // The control of that name in the box nearest to `pFrom`; null when it is not shown.
  CControlUI* NearestNamed(CControlUI* pFrom, LPCTSTR pstrName) const;
  // The first stop at or after `pControl` in the Tab order; null when the window has none.
  CControlUI* StopFrom(CControlUI* pControl);
  // The control at one place that takes the keys; null to look further out.
  CControlUI* SearchPlace(const Place& place, bool fromHidden);
  void RememberRegion(CControlUI* pControl);
  // Where the keys go back to in a region: the control of it that had them last (the group it
  // is an item of, entered as Tab enters it); null when none is shown.
  CControlUI* RegionReturn(CControlUI* pRegion) const;
  void ShowToolTip();
  void HideToolTip();

  CPaintManagerUI& _pm;
  bool _cue = false;
  // Only compared: the control the keyboard's tool tip was last shown for.
  const CControlUI* _toolTipFocus = nullptr;
  // Its tip waits for the window to have the keys (again) before it shows.
  bool _toolTipWaiting = false;
  CDuiString _initialFocus;
  std::vector<Place> _gone;
  // The region the control that went lay in: the keys are handed over inside it.
  CControlUI* _goneRegion = nullptr;
  bool _handOverPosted = false;
  // The box that holds the keys while it works, and whether they were framed when it took them.
  CControlUI* _holder = nullptr;
  bool _heldCue = false;
  // Per region of the window, the control of it that had the keys last, and how often its list
  // had moved its selection by then (the list only compared: it may have gone since).
  struct RegionPlace {
    CControlUI* region;
    CControlUI* control;
    const CListUI* list;
    unsigned moves;
  };
  std::vector<RegionPlace> _regionFocus;
};

}  // namespace DuiLib
