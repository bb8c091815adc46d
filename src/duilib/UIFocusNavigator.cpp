// Where a window's keys go. The rules of every window live here: windows name a control to
// hand the keys to, and a list or track names its anchor, but none decides the rest itself.
#include "duilib/UIFocusNavigator.h"

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UITabStops.h"
#include "duilib/UITipLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DuiLib {

using namespace tabstops;

namespace {

// The tool tip the keyboard shows, one per window.
QLabel* KeyboardTip(QWidget* window, bool make) {
  return WindowTip(window, QStringLiteral("keyboard_tip"), make);
}

}  // namespace

CFocusNavigator::CFocusNavigator(CPaintManagerUI& pm) : _pm(pm) {}

// ---- the Tab order and the groups ----

void CFocusNavigator::TakeFromNativeField(CControlUI* target) {
  // A native field still holding the keys would go on taking them from a button's focus; the
  // window's own widget takes them back. Nothing else moves Qt's focus.
  QWidget* host = _pm.GetPaintWindow();
  if (!HasNativeField(target) && host && host->focusWidget() != host) {
    host->setFocus(Qt::TabFocusReason);
  }
}

void CFocusNavigator::FocusStop(CControlUI* stop) {
  CControlUI* target = stop;
  if (stop->IsTabGroup()) {
    // A group is entered on its selected row, else where the keyboard left it.
    const GroupItems items(stop);
    int index = items.List() ? items.List()->GetCurSel() : -1;
    if (!items.Usable(index)) index = std::clamp(stop->GetTabGroupItem(), 0, items.Count() - 1);
    if (!items.Usable(index)) index = items.Find(0, 1);
    target = items.At(index);
    if (!items.List()) ScrollIntoView(stop, target);
  }
  TakeFromNativeField(target);
  _pm.SetFocus(target);
}

CControlUI* CFocusNavigator::StopFrom(CControlUI* pControl) {
  CControlUI* root = _pm.GetRoot();
  if (!root) return nullptr;
  _pm.UpdateLayout();
  std::vector<CControlUI*> stops;
  size_t at = 0;
  CollectTabStops(root, stops, pControl, &at);
  if (stops.empty()) return nullptr;
  return stops[at < stops.size() ? at : 0];
}

bool CFocusNavigator::NextTabStop(bool bForward) {
  CControlUI* root = _pm.GetRoot();
  if (!root) return false;
  // A Tab right after the keys' control went starts from where they were handed over.
  HandOver();
  _pm.UpdateLayout();
  std::vector<CControlUI*> stops;
  CollectTabStops(root, stops);
  if (stops.empty()) return false;
  // The stop that holds the focus: the control itself, or the group it is an item of.
  auto at = stops.end();
  for (CControlUI* c = _pm.GetFocus(); c && at == stops.end(); c = c->GetParent()) {
    at = std::find(stops.begin(), stops.end(), c);
  }
  const int count = static_cast<int>(stops.size());
  // A window that is one group of choices (a pop-up of pause lengths) has no other stop for Tab
  // to go to: Tab walks its choices, round from the last to the first.
  if (count == 1 && at != stops.end() && (*at)->IsTabGroup() && *at != _pm.GetFocus()) {
    const GroupItems items(*at);
    int index = -1;
    for (CControlUI* c = _pm.GetFocus(); c && index < 0; c = c->GetParent()) {
      if (GroupOf(c, index) != *at) index = -1;
    }
    int step = items.Find(index + (bForward ? 1 : -1), bForward ? 1 : -1);
    if (step < 0) step = items.Find(bForward ? 0 : items.Count() - 1, bForward ? 1 : -1);
    if (step >= 0 && step != index) {
      WalkGroupTo(*at, items, step);
      return true;
    }
  }
  int next = 0;
  if (at == stops.end()) {
    next = bForward ? 0 : count - 1;
  } else {
    const int index = static_cast<int>(at - stops.begin());
    next = (index + (bForward ? 1 : count - 1)) % count;
  }
  FocusStop(stops[static_cast<size_t>(next)]);
  CueFocus(true);
  return true;
}

bool CFocusNavigator::FocusFrom(CControlUI* pControl) {
  CControlUI* stop = pControl ? StopFrom(pControl) : nullptr;
  if (!stop) return false;
  FocusStop(stop);
  // The frame follows the keys only where it was already shown.
  CueFocus(_cue);
  return true;
}

bool CFocusNavigator::HandKeysTo(CControlUI* pControl, bool bFromKeyboard) {
  // What a key makes the window's code do was caused by the key, whatever the code passes on.
  bFromKeyboard = bFromKeyboard || _pm.m_bHandlingKey;
  CControlUI* root = _pm.GetRoot();
  if (!pControl || !root || !Shown(pControl, root)) return false;
  if (pControl == _pm.GetFocus() && !HasNativeField(pControl)) {
    // A control a key moved (a slider, the play head): it shows that it has the keys.
    SetCue(bFromKeyboard || _cue);
    return true;
  }
  // Whatever the window's code added since the last layout has its place before the keys go.
  _pm.NeedUpdate();
  _pm.UpdateLayout();
  CControlUI* stop = nullptr;
  int index = -1;
  if (CControlUI* group = GroupOf(pControl, index)) {
    // An item of a group: the group is entered there from now on.
    group->SetTabGroupItem(index);
    ScrollIntoView(group, pControl);
    stop = pControl;
  } else if (pControl->GetKeyRegion() > 0) {
    // A region: where it had the keys last, as F6 takes them there.
    stop = RegionReturn(pControl);
  }
  // The first stop in it; a control that is none (a menu's row) takes them itself.
  if (!stop) stop = FirstStop(pControl);
  if (!stop) stop = pControl;
  _gone.clear();
  _goneRegion = nullptr;
  // A field that has the keys already takes them back from whatever native widget holds them
  // now (the window's own, after a pop-up).
  QWidget* host = _pm.GetPaintWindow();
  if (HasNativeField(stop) && _pm.GetFocus() == stop && host) host->setFocus(Qt::OtherFocusReason);
  FocusStop(stop);
  return CueFocus(bFromKeyboard || _cue);
}

bool CFocusNavigator::HoldKeys(CControlUI* pBox) {
  CControlUI* root = _pm.GetRoot();
  if (!pBox || !root || !Shown(pBox, root)) return false;
  // Held already (a second piece of work): the frame comes back as it was before the first.
  if (_holder == pBox && _pm.GetFocus() == pBox) return true;
  const bool cue = _cue;
  _gone.clear();
  _goneRegion = nullptr;
  // Typing must not go on in a native field the box holds.
  TakeFromNativeField(pBox);
  _holder = pBox;
  _pm.SetFocus(pBox);
  if (_pm.GetFocus() != pBox) {
    _holder = nullptr;
    return false;
  }
  _heldCue = cue;
  // A frame around the whole box would point at nothing to press.
  SetCue(false);
  return true;
}

bool CFocusNavigator::HasKeysIn(const CControlUI* pBox) const {
  for (const CControlUI* c = _pm.GetFocus(); c && pBox; c = c->GetParent()) {
    if (c == pBox) return true;
  }
  return false;
}

bool CFocusNavigator::ReleaseKeys(CControlUI* pBox, std::initializer_list<CControlUI*> heirs) {
  if (!pBox || _holder != pBox || _pm.GetFocus() != pBox) return false;
  for (CControlUI* heir : heirs) {
    if (heir && HandKeysTo(heir, _heldCue)) return true;
  }
  return false;
}

void CFocusNavigator::FocusPopupRow(CControlUI* pRow) {
  if (!pRow) return;
  // One row looks chosen at a time: the one the pointer left lit goes dark, as does the one the
  // keys were on; the new one lights as under the pointer.
  _pm.ClearHover();
  TEventUI event;
  event.Type = UIEVENT_MOUSELEAVE;
  if (CControlUI* focus = _pm.GetFocus(); focus && focus != pRow) {
    event.pSender = focus;
    focus->Event(event);
  }
  HandKeysTo(pRow, true);
  event.Type = UIEVENT_MOUSEENTER;
  event.pSender = pRow;
  pRow->Event(event);
}

bool CFocusNavigator::HandleGroupKey(UINT key) {
  int index = -1;
  CControlUI* item = _pm.GetFocus();
  CControlUI* group = GroupOf(item, index);
  if (!group) return false;
  if (key == VK_RETURN || key == VK_SPACE) {
    _pm.SendNotify(item, DUI_MSGTYPE_ITEMACTIVATE);
    return true;
  }
  const bool walk = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN ||
                    key == VK_HOME || key == VK_END;
  if (walk && group->GetInterface(L"TreeView")) {
    // A tree walks its own rows (moving is not choosing there) and folds them sideways.
    TEventUI event;
    event.Type = UIEVENT_KEYDOWN;
    event.pSender = item;
    event.chKey = static_cast<TCHAR>(key);
    event.wParam = key;
    group->Event(event);
    SetCue(_pm.GetFocus() != nullptr);
    return true;
  }
  const GroupItems items(group);
  const int columns = items.Columns();
  int next = -1;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      // A list is a single column: sideways is nowhere to go.
      if (columns == 1) return true;
      next = items.Find(index + (key == VK_LEFT ? -1 : 1), key == VK_LEFT ? -1 : 1);
      break;
    case VK_UP:
    case VK_DOWN:
      next = items.Find(index + (key == VK_UP ? -columns : columns), key == VK_UP ? -1 : 1);
      break;
    case VK_HOME:
      next = items.Find(0, 1);
      break;
    case VK_END:
      next = items.Find(items.Count() - 1, -1);
      break;
    default:
      return false;
  }
  if (next >= 0 && next != index) WalkGroupTo(group, items, next);
  return true;
}

void CFocusNavigator::WalkGroupTo(CControlUI* group, const GroupItems& items, int index) {
  group->SetTabGroupItem(index);
  if (items.List()) {
    // The row a list's keys reach is its selection, which the window follows.
    items.List()->SelectItem(index, true);
  } else {
    ScrollIntoView(group, items.At(index));
    _pm.SetFocus(items.At(index));
  }
  SetCue(true);
}

CControlUI* CFocusNavigator::NearestNamed(CControlUI* pFrom, LPCTSTR pstrName) const {
  // A window may hold several pages with controls of one name (each tool page its own text):
  // the one in the box nearest to the control is meant, and only while it is shown.
  for (CControlUI* box = pFrom->GetParent(); box; box = box->GetParent()) {
    auto* items = static_cast<CContainerUI*>(box->GetInterface(L"Container"));
    CControlUI* named = items ? items->FindSubControl(pstrName) : nullptr;
    if (named) return Shown(named, _pm.GetRoot()) ? named : nullptr;
  }
  return nullptr;
}

CControlUI* CFocusNavigator::ClickTarget(CControlUI* pControl) const {
  for (CControlUI* c = pControl; c; c = c->GetParent()) {
    const CDuiString& where = c->GetClickFocus();
    if (where == L"false") return nullptr;
    if (where != L"true") return NearestNamed(c, where.c_str());
    // A button inside an item is no Tab stop either (the group is one): the item takes the
    // keys, so that the arrows go on from where the pointer was.
    int index = -1;
    if (GroupOf(c, index) || IsTabStop(c)) return c;
  }
  return nullptr;
}

void CFocusNavigator::Clicked(CControlUI* pControl) {
  CControlUI* target = ClickTarget(pControl);
  if (!target) return;
  SetCue(false);
  bool within = false;
  for (CControlUI* c = pControl; c && !within; c = c->GetParent()) within = c == target;
  if (!within) {
    // Sent elsewhere (the text a button acts on): as the window's code would hand them.
    HandKeysTo(target, false);
    return;
  }
  int index = -1;
  // The click chose the item; the group is entered there from now on.
  if (CControlUI* group = GroupOf(target, index)) group->SetTabGroupItem(index);
  _pm.SetFocus(target);
}

bool CFocusNavigator::RestoreFocus() {
  QWidget* host = _pm.GetPaintWindow();
  if (!host) return false;
  CControlUI* focus = _pm.GetFocus();
  if (focus && HasNativeField(focus) && focus->IsVisible() && focus->IsEnabled()) {
    // The control's own focus event puts the native field's focus back.
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = focus;
    focus->Event(event);
    if (host->focusWidget() && host->focusWidget() != host) return true;
  }
  host->setFocus(Qt::ActiveWindowFocusReason);
  return true;
}

// ---- where the keys go when their control goes ----

void CFocusNavigator::Leaving(CControlUI* pControl, int index) {
  CControlUI* focus = _pm.GetFocus();
  // A window going down clears the focus as it reaps its controls, with no note to send.
  if (!pControl || !focus || _pm.IsBeingDestroyed()) return;
  bool holdsFocus = false;
  for (CControlUI* c = focus; c && !holdsFocus; c = c->GetParent()) holdsFocus = c == pControl;
  if (!holdsFocus) return;
  _gone.clear();
  _goneRegion = RegionOf(focus);
  for (CControlUI* c = pControl; c->GetParent(); c = c->GetParent()) {
    CControlUI* box = c->GetParent();
    auto* items = static_cast<CContainerUI*>(box->GetInterface(L"Container"));
    int at = items ? items->GetItemIndex(c) : -1;
    if (at < 0 && c == pControl) at = index;
    // A list counts its rows, not the body that holds them: the row's place stands for both.
    if (at < 0 && !_gone.empty() && box->GetInterface(L"List")) at = _gone.back().index;
    _gone.push_back({box, at, c->IsFloat(), c->GetPos()});
  }
  _pm.SetFocus(nullptr);
  if (_gone.empty() || _handOverPosted) return;
  // The change that took the control away is seldom over yet: the page shown instead, the
  // button that replaces it or the list's new count come after.
  _handOverPosted = true;
  std::weak_ptr<bool> alive = _pm.AliveToken();
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    _handOverPosted = false;
    HandOver();
  });
}

CControlUI* CFocusNavigator::SearchPlace(const Place& place, bool fromHidden) {
  auto* box = static_cast<CContainerUI*>(place.box->GetInterface(L"Container"));
  if (place.box->IsTabGroup()) {
    const GroupItems items(place.box);
    int index = items.Find(std::max(place.index, 0), 1);
    if (index < 0) index = items.Find(std::min(place.index, items.Count()) - 1, -1);
    if (index < 0) return nullptr;
    place.box->SetTabGroupItem(index);
    return place.box;
  }
  if (!place.box->GetFocusAnchor().IsEmpty() && box) {
    // A list or track: its items in their order, whatever their places on screen, then the
    // anchor it names; the keys never leave it for a neighbour that acts on something else.
    if (CControlUI* item = ItemStop(*box, place.index)) return item;
    CControlUI* anchor = _pm.FindControl(place.box->GetFocusAnchor());
    return anchor && Shown(anchor, _pm.GetRoot()) ? FirstStop(anchor) : nullptr;
  }
  // The page of a tab layout that held the keys is hidden now (or something further in was).
  CControlUI* item = box ? box->GetItemAt(place.index) : nullptr;
  const bool tabShown =
      place.box->GetInterface(L"TabLayout") && (fromHidden || !item || !item->IsVisible());
  if (place.floating || tabShown) {
    // A tab layout shows another page where the one with the keys was.
    if (!place.floating) return FirstStop(place.box);
    // A floating box has no place in the reading order, only on screen.
    std::vector<CControlUI*> stops;
    if (box) {
      for (int i = 0; i < box->GetCount(); ++i) CollectTabStops(box->GetItemAt(i), stops);
    }
    return NearestStop(stops, place.rc);
  }
  return box ? NeighbourStop(*box, place.index, place.rc) : nullptr;
}

bool CFocusNavigator::HandOver() {
  std::vector<Place> places;
  places.swap(_gone);
  CControlUI* region = std::exchange(_goneRegion, nullptr);
  CControlUI* root = _pm.GetRoot();
  if (places.empty() || _pm.GetFocus() || _pm.IsBeingDestroyed() || !root) return false;
  _pm.UpdateLayout();
  // The keys stay in the region they were in (a page does not hand them to the header), as
  // long as the region itself is shown.
  const bool keepInRegion = region && Shown(region, root);
  bool fromHidden = false;
  for (const Place& place : places) {
    const bool last = keepInRegion && place.box == region;
    if (!place.box || !Shown(place.box, root)) {
      fromHidden = true;
      if (last) break;
      continue;
    }
    if (CControlUI* target = SearchPlace(place, fromHidden)) {
      FocusStop(target);
      return CueFocus(_cue);
    }
    if (last) break;
  }
  if (keepInRegion) {
    // Until the region shows something to take them or someone gives the keys elsewhere.
    _gone = std::move(places);
    _goneRegion = region;
  }
  return false;
}

void CFocusNavigator::Focused(CControlUI* pControl) {
  if (!pControl) return;
  // Keys given elsewhere end any wait for a hand-over.
  _gone.clear();
  _goneRegion = nullptr;
  // A box holding the keys is no place for F6 to bring them back to.
  if (pControl == _holder) return;
  _holder = nullptr;
  RememberRegion(pControl);
}

void CFocusNavigator::Forget(CControlUI* pControl) {
  for (Place& place : _gone) {
    if (place.box == pControl) place.box = nullptr;
  }
  if (_goneRegion == pControl) _goneRegion = nullptr;
  if (_holder == pControl) _holder = nullptr;
  std::erase_if(_regionFocus, [pControl](const RegionPlace& remembered) {
    return remembered.region == pControl || remembered.control == pControl;
  });
}

// ---- the regions (F6) ----

void CFocusNavigator::RememberRegion(CControlUI* pControl) {
  CControlUI* region = RegionOf(pControl);
  if (!region) return;
  const CListUI* list = RegionList(region);
  const unsigned moves = list ? list->GetSelectionMoves() : 0;
  for (RegionPlace& remembered : _regionFocus) {
    if (remembered.region == region) {
      remembered = {region, pControl, list, moves};
      return;
    }
  }
  _regionFocus.push_back({region, pControl, list, moves});
}

CControlUI* CFocusNavigator::RegionReturn(CControlUI* pRegion) const {
  CControlUI* root = _pm.GetRoot();
  const RegionPlace* place = nullptr;
  for (const RegionPlace& remembered : _regionFocus) {
    if (remembered.region == pRegion) place = &remembered;
  }
  if (!place) return nullptr;
  // Another way (a back button, a link in the header) chose a page since the keys left the
  // navigation, if only the one it showed before: they come back on that page's row, wherever
  // they stood last (a button below the rows).
  CListUI* list = RegionList(pRegion);
  if (list && list == place->list && list->GetSelectionMoves() != place->moves &&
      CanStartOn(list) && Shown(list, root)) {
    return list;
  }
  CControlUI* target = Shown(place->control, root) ? place->control : nullptr;
  // A group is entered as Tab enters it, on its selected row: the navigation's row of the page
  // shown, not the row the keys last stood on before another way led to another page.
  int index = -1;
  CControlUI* group = GroupOf(target, index);
  return group ? group : target;
}

bool CFocusNavigator::FocusRegion(CControlUI* pRegion) {
  CControlUI* root = _pm.GetRoot();
  if (!pRegion || !root || !Shown(pRegion, root)) return false;
  _pm.UpdateLayout();
  CControlUI* target = RegionReturn(pRegion);
  if (!target) target = FirstStop(pRegion);
  if (!target) return false;
  FocusStop(target);
  return CueFocus(true);
}

bool CFocusNavigator::NextRegion(bool bForward) {
  CControlUI* root = _pm.GetRoot();
  if (!root) return false;
  HandOver();
  std::vector<CControlUI*> all;
  CollectRegions(root, all);
  // A region made of regions (a page with parts of its own) is walked through its parts.
  std::vector<CControlUI*> regions;
  for (CControlUI* region : all) {
    if (std::none_of(all.begin(), all.end(), [region](CControlUI* part) {
          return RegionOf(part->GetParent()) == region;
        })) {
      regions.push_back(region);
    }
  }
  std::stable_sort(regions.begin(), regions.end(), [](CControlUI* a, CControlUI* b) {
    return a->GetKeyRegion() < b->GetKeyRegion();
  });
  const int count = static_cast<int>(regions.size());
  if (count == 0) return false;
  auto at = regions.end();
  for (CControlUI* r = RegionOf(_pm.GetFocus()); r && at == regions.end();
       r = RegionOf(r->GetParent())) {
    at = std::find(regions.begin(), regions.end(), r);
  }
  int next = bForward ? 0 : count - 1;
  if (at != regions.end()) {
    next = static_cast<int>(at - regions.begin());
    next = (next + (bForward ? 1 : count - 1)) % count;
  }
  // A region with nothing to stand on (an empty page) is passed over.
  for (int tried = 0; tried < count; ++tried) {
    if (FocusRegion(regions[static_cast<size_t>(next)])) return true;
    next = (next + (bForward ? 1 : count - 1)) % count;
  }
  return false;
}

// ---- a dialog opening ----

bool CFocusNavigator::FocusInitial(LPCTSTR pstrFallback) {
  if (!_pm.GetRoot()) return false;
  if (!_pm.GetFocus()) {
    // Whatever the window's own code added since its last layout has its place before the
    // keys look for it.
    _pm.NeedUpdate();
    _pm.UpdateLayout();
    // The skin names one or more controls, the first that can take the keys wins (a page of
    // the dialog may be hidden); then the fallback.
    std::wstring names = _initialFocus.GetData();
    if (pstrFallback && *pstrFallback) names += std::wstring(L",") + pstrFallback;
    CControlUI* start = nullptr;
    for (size_t at = 0; at <= names.size() && !start;) {
      const size_t comma = std::min(names.find(L',', at), names.size());
      const std::wstring name = names.substr(at, comma - at);
      CControlUI* c = name.empty() ? nullptr : _pm.FindControl(name.c_str());
      if (CanStartOn(c)) start = c;
      at = comma + 1;
    }
    // From the named control on: a group named enters on its current item, and a named control
    // that is no stop itself (a row's box) hands the keys to its first one.
    if (!FocusFrom(start ? start : _pm.GetRoot())) return false;
  }
  // A native field shows its caret (a one-line field its frame as well, whatever the cue). Any
  // other control takes the keys through the window's own widget, not a native field Qt would
  // pick.
  const bool native = HasNativeField(_pm.GetFocus());
  QWidget* host = _pm.GetPaintWindow();
  if (!native && host) host->setFocus(Qt::OtherFocusReason);
  SetCue(!native);
  return true;
}

// ---- the frame and the keyboard's tool tip ----

bool CFocusNavigator::CueFocus(bool bShown) {
  CControlUI* focus = _pm.GetFocus();
  SetCue(bShown && focus && !HasNativeField(focus));
  return focus != nullptr;
}

void CFocusNavigator::SetCue(bool bShown) {
  if (bShown) {
    ShowToolTip();
  } else {
    HideToolTip();
  }
  if (!bShown && !_cue) return;
  _cue = bShown;
  // The frame may have stood around another control before.
  _pm.Invalidate();
}

void CFocusNavigator::Activated(bool bActive) {
  // The frame follows the window that has the keys: one left on the window a dialog came over
  // would show two focused controls at once.
  if (_cue && _pm.GetFocus()) _pm.Invalidate();
  // The keyboard's tool tip belongs to the frame: it goes with the keys. One cut short comes back
  // with them, for its whole time: a window manager hands the activation round as a window
  // opens, and one not yet active when its keys were given shows it only now.
  QWidget* host = _pm.GetPaintWindow();
  QLabel* label = host ? KeyboardTip(host, false) : nullptr;
  const bool cutShort = _toolTipWaiting || (label && label->isVisible());
  HideToolTip();
  _toolTipWaiting = cutShort;
  if (bActive && _toolTipWaiting && _cue) ShowToolTip();
}

bool CFocusNavigator::IsCueDrawn() const {
  CControlUI* focus = _pm.GetFocus();
  if (!focus || !focus->IsVisible()) return false;
  // A one-line field is framed whenever it has the keys: its thin caret is no cue to find. The
  // multi-line editors show their caret only.
  if (HasNativeField(focus) ? !focus->GetInterface(L"Edit") : !_cue) return false;
  // A window on screen that another one took the keys from shows no frame until it has them
  // back; a window drawn without being shown (a picture of it) still shows its own. A pop-up
  // (a menu, a picker) takes the keys without the window under it ever losing its activation:
  // its row has the frame then, not the control that opened it.
  QWidget* host = _pm.GetPaintWindow();
  if (host && host->isVisible()) {
    if (!host->window()->isActiveWindow()) return false;
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && popup != host->window()) return false;
  }
  return true;
}

void CFocusNavigator::PaintCue(HDC hDC) {
  // A control's tool tip can change while its tip stands (a voice chosen in the picker the keys
  // opened from its button: the window may have the keys back before the button shows the
  // choice). The paint after the change, with the control laid out anew, finds the tip saying
  // something else: once it is over, the tip says what the control says, where it stands now.
  QWidget* host = _pm.GetPaintWindow();
  const QLabel* label = host && _toolTipFocus ? KeyboardTip(host, false) : nullptr;
  CControlUI* focus = _pm.GetFocus();
  if (label && label->isVisible() && focus == _toolTipFocus &&
      label->text() != QString::fromStdWString(focus->GetToolTip().GetData())) {
    std::weak_ptr<bool> alive = _pm.AliveToken();
    QTimer::singleShot(0, host, [this, alive, focus] {
      if (alive.expired() || _pm.GetFocus() != focus || _toolTipFocus != focus) return;
      _toolTipFocus = nullptr;
      ShowToolTip();
    });
  }
  if (!hDC || !IsCueDrawn()) return;
  RECT rc = _pm.GetFocus()->GetFocusCueRect();
  if (rc.IsEmpty()) return;
  // Around the control, not on it: a caption without padding (a text button) reaches its
  // edge, and a ring drawn there would cross its first and last characters. Only the window's
  // edge pushes it in.
  const SIZE client = _pm.GetClientSize();
  rc = {std::max(rc.left - 4, 0L), std::max(rc.top - 4, 0L), std::min(rc.right + 4, client.cx),
        std::min(rc.bottom + 4, client.cy)};
  // Two rings, dark outside and light inside: whatever the control's fill (the blue of the
  // primary buttons, white, the greys), one of them stands out from it.
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  hDC->setBrush(Qt::NoBrush);
  hDC->setPen(QPen(QColor::fromRgba(CPaintManagerUI::kFocusCueOuterColor), 2));
  hDC->drawRoundedRect(QRectF(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2), 5, 5);
  hDC->setPen(QPen(QColor::fromRgba(CPaintManagerUI::kFocusCueInnerColor), 2));
  hDC->drawRoundedRect(QRectF(rc.left + 3, rc.top + 3, rc.Width() - 6, rc.Height() - 6), 4, 4);
  hDC->restore();
}

void CFocusNavigator::ShowToolTip() {
  CControlUI* focus = _pm.GetFocus();
  if (focus == _toolTipFocus) return;
  _toolTipFocus = focus;
  QWidget* host = _pm.GetPaintWindow();
  if (!host) return;
  QLabel* label = KeyboardTip(host, false);
  const CDuiString tip = focus ? focus->GetToolTip() : CDuiString();
  // Read only once the window is on the screen with the keys: its time runs from then. A dialog
  // takes its keys as it shows, before the window manager has put it up and activated it.
  _toolTipWaiting = !tip.IsEmpty() && !(host->isVisible() && host->window()->isActiveWindow());
  if (tip.IsEmpty() || _toolTipWaiting) {
    if (label) label->hide();
    return;
  }
  // Below the frame, where the pointer's tool tip would stand, unless it would hide what is
  // there: the next row of a list, the field under this one.
  ShowWindowTipAbout(KeyboardTip(host, true), QString::fromStdWString(tip.GetData()),
                     render::ToQRect(focus->GetFocusCueRect()));
}

void CFocusNavigator::HideToolTip() {
  _toolTipFocus = nullptr;
  _toolTipWaiting = false;
  QWidget* host = _pm.GetPaintWindow();
  if (QLabel* label = host ? KeyboardTip(host, false) : nullptr) label->hide();
}

}  // namespace DuiLib
