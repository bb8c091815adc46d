// Keyboard focus of the window's controls: the Tab order and the focus cue.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"

namespace DuiLib {

namespace {

// The edits hand the focus on to their native field; every other control keeps it in the
// window's own widget.
bool HasNativeField(CControlUI* c) {
  return c->GetInterface(L"Edit") != nullptr || c->GetInterface(L"RichEdit") != nullptr;
}

// The items of a keyboard group: a list's rows (not its header and body) or a container's
// children.
class GroupItems {
 public:
  explicit GroupItems(CControlUI* group)
      : _list(static_cast<CListUI*>(group->GetInterface(L"List"))),
        _box(static_cast<CContainerUI*>(group->GetInterface(L"Container"))) {}
  int Count() const { return _list ? _list->GetCount() : _box ? _box->GetCount() : 0; }
  CControlUI* At(int i) const { return _list ? _list->GetItemAt(i) : _box->GetItemAt(i); }
  int IndexOf(CControlUI* c) const {
    return _list ? _list->GetItemIndex(c) : _box ? _box->GetItemIndex(c) : -1;
  }
  CListUI* List() const { return _list; }
  // As laid out: a grid chooses its columns by its width, a list has one.
  int Columns() const {
    if (_list || Count() == 0) return 1;
    const long top = At(0)->GetPos().top;
    int columns = 1;
    while (columns < Count() && At(columns)->GetPos().top == top) ++columns;
    return columns;
  }
  bool Usable(int i) const {
    CControlUI* c = i >= 0 && i < Count() ? At(i) : nullptr;
    return c && c->IsVisible() && c->IsEnabled();
  }
  // From `from` on in steps of `step`, the first item the keyboard can stand on; -1 for none.
  int Find(int from, int step) const {
    for (int i = from; i >= 0 && i < Count(); i += step) {
      if (Usable(i)) return i;
    }
    return -1;
  }

 private:
  CListUI* _list;
  CContainerUI* _box;
};

// The group `c` is an item of, with the item's index; null when it is none.
CControlUI* GroupOf(CControlUI* c, int& index) {
  index = -1;
  for (CControlUI* p = c ? c->GetParent() : nullptr; p; p = p->GetParent()) {
    if (!p->IsTabGroup()) continue;
    index = GroupItems(p).IndexOf(c);
    return index >= 0 ? p : nullptr;
  }
  return nullptr;
}

// Scrolls a group so that its item is in sight (a list does it as it selects).
void ScrollIntoView(CControlUI* group, CControlUI* item) {
  auto* box = static_cast<CContainerUI*>(group->GetInterface(L"Container"));
  if (!box) return;
  const RECT& view = group->GetPos();
  const RECT& rc = item->GetPos();
  SIZE pos = box->GetScrollPos();
  if (rc.top < view.top) {
    pos.cy -= view.top - rc.top;
  } else if (rc.bottom > view.bottom) {
    pos.cy += std::min(rc.bottom - view.bottom, rc.top - view.top);
  } else {
    return;
  }
  box->SetScrollPos(pos);
}

bool IsTabStop(CControlUI* c) {
  if (c->GetPos().IsEmpty() || !c->IsMouseEnabled()) return false;
  return HasNativeField(c) || c->GetInterface(L"Button") != nullptr ||
         c->GetInterface(L"Combo") != nullptr || c->IsKeyboardStop();
}

// Depth first, in the skin's order: the reading order of the layouts the skins use. `markAt`
// gets the number of stops found before `mark` was reached.
void CollectTabStops(CControlUI* c, std::vector<CControlUI*>& stops,
                     const CControlUI* mark = nullptr, size_t* markAt = nullptr) {
  if (c == mark && markAt) *markAt = stops.size();
  if (!c->IsVisible() || !c->IsEnabled()) return;
  if (c->IsTabGroup()) {
    // One stop for the whole group, and only while it has an item to stand on.
    if (!c->GetPos().IsEmpty() && GroupItems(c).Find(0, 1) >= 0) stops.push_back(c);
    return;
  }
  if (IsTabStop(c)) {
    stops.push_back(c);
    // A drop-down's items belong to its list, not to the window's order.
    if (c->GetInterface(L"Combo")) return;
  }
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  if (!box) return;
  for (int i = 0; i < box->GetCount(); ++i) CollectTabStops(box->GetItemAt(i), stops, mark, markAt);
}

// Focuses a Tab stop: a group is entered on its selected row, else where the keyboard left it.
void FocusStop(CPaintManagerUI& pm, QWidget* host, CControlUI* stop) {
  CControlUI* target = stop;
  if (stop->IsTabGroup()) {
    const GroupItems items(stop);
    int index = items.List() ? items.List()->GetCurSel() : -1;
    if (!items.Usable(index)) index = std::clamp(stop->GetTabGroupItem(), 0, items.Count() - 1);
    if (!items.Usable(index)) index = items.Find(0, 1);
    target = items.At(index);
    if (!items.List()) ScrollIntoView(stop, target);
  }
  // A native field still holding the keys would go on taking them from a button's focus.
  if (!HasNativeField(target) && host) host->setFocus(Qt::TabFocusReason);
  pm.SetFocus(target);
}

}  // namespace

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
  if (!m_pRoot) return false;
  // A Tab right after the keys' control went starts from where they were handed over.
  HandFocusOver();
  UpdateLayout();
  std::vector<CControlUI*> stops;
  CollectTabStops(m_pRoot, stops);
  if (stops.empty()) return false;
  // The stop that holds the focus: the control itself, or the group it is an item of.
  auto at = stops.end();
  for (CControlUI* c = m_pFocus; c && at == stops.end(); c = c->GetParent()) {
    at = std::find(stops.begin(), stops.end(), c);
  }
  const int count = static_cast<int>(stops.size());
  int next = 0;
  if (at == stops.end()) {
    next = bForward ? 0 : count - 1;
  } else {
    const int index = static_cast<int>(at - stops.begin());
    next = (index + (bForward ? 1 : count - 1)) % count;
  }
  FocusStop(*this, m_hWndPaint, stops[static_cast<size_t>(next)]);
  SetFocusCue(m_pFocus && !HasNativeField(m_pFocus));
  return true;
}

bool CPaintManagerUI::SetFocusFrom(CControlUI* pControl) {
  if (!m_pRoot || !pControl) return false;
  UpdateLayout();
  std::vector<CControlUI*> stops;
  size_t at = 0;
  CollectTabStops(m_pRoot, stops, pControl, &at);
  if (stops.empty()) return false;
  FocusStop(*this, m_hWndPaint, stops[at < stops.size() ? at : 0]);
  // The frame follows the keys only where it was already shown.
  SetFocusCue(m_bFocusCue && m_pFocus && !HasNativeField(m_pFocus));
  return true;
}

bool CPaintManagerUI::HandleGroupKey(UINT key) {
  int index = -1;
  CControlUI* group = GroupOf(m_pFocus, index);
  if (!group) return false;
  CControlUI* item = m_pFocus;
  if (key == VK_RETURN || key == VK_SPACE) {
    SendNotify(item, DUI_MSGTYPE_ITEMACTIVATE);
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
    SetFocusCue(m_pFocus != nullptr);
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
  if (next < 0 || next == index) return true;
  group->SetTabGroupItem(next);
  if (items.List()) {
    // The row a list's keys reach is its selection, which the window follows.
    items.List()->SelectItem(next, true);
  } else {
    ScrollIntoView(group, items.At(next));
    SetFocus(items.At(next));
  }
  SetFocusCue(true);
  return true;
}

bool CPaintManagerUI::RestoreFocus() {
  if (!m_hWndPaint) return false;
  CControlUI* focus = m_pFocus;
  if (focus && HasNativeField(focus) && focus->IsVisible() && focus->IsEnabled()) {
    // The control's own focus event puts the native field's focus back.
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = focus;
    focus->Event(event);
    if (m_hWndPaint->focusWidget() && m_hWndPaint->focusWidget() != m_hWndPaint) return true;
  }
  m_hWndPaint->setFocus(Qt::ActiveWindowFocusReason);
  return true;
}

void CPaintManagerUI::SetFocusCue(bool bShown) {
  if (bShown) {
    ShowFocusToolTip();
  } else {
    HideFocusToolTip();
  }
  if (!bShown && !m_bFocusCue) return;
  m_bFocusCue = bShown;
  // The frame may have stood around another control before.
  Invalidate();
}

bool CPaintManagerUI::IsFocusCueDrawn() const {
  if (!m_pFocus || !m_pFocus->IsVisible()) return false;
  // A one-line field is framed whenever it has the keys: its thin caret is no cue to find. The
  // multi-line editors show their caret only.
  if (HasNativeField(m_pFocus) ? !m_pFocus->GetInterface(L"Edit") : !m_bFocusCue) return false;
  // A window on screen that another one took the keys from shows no frame until it has them
  // back; a window drawn without being shown (a picture of it) still shows its own. A pop-up
  // (a menu, a picker) takes the keys without the window under it ever losing its activation:
  // its row has the frame then, not the control that opened it.
  if (m_hWndPaint && m_hWndPaint->isVisible()) {
    if (!m_hWndPaint->window()->isActiveWindow()) return false;
    QWidget* popup = QApplication::activePopupWidget();
    if (popup && popup != m_hWndPaint->window()) return false;
  }
  return true;
}

void CPaintManagerUI::PaintFocusCue(HDC hDC) {
  if (!hDC || !IsFocusCueDrawn()) return;
  RECT rc = m_pFocus->GetFocusCueRect();
  if (rc.IsEmpty()) return;
  // Around the control, not on it: a caption without padding (a text button) reaches its
  // edge, and a ring drawn there would cross its first and last characters. Only the window's
  // edge pushes it in.
  const SIZE client = GetClientSize();
  rc = {std::max(rc.left - 4, 0L), std::max(rc.top - 4, 0L), std::min(rc.right + 4, client.cx),
        std::min(rc.bottom + 4, client.cy)};
  // Two rings, dark outside and light inside: whatever the control's fill (the blue of the
  // primary buttons, white, the greys), one of them stands out from it.
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  hDC->setBrush(Qt::NoBrush);
  hDC->setPen(QPen(QColor::fromRgba(kFocusCueOuterColor), 2));
  hDC->drawRoundedRect(QRectF(rc.left + 1, rc.top + 1, rc.Width() - 2, rc.Height() - 2), 5, 5);
  hDC->setPen(QPen(QColor::fromRgba(kFocusCueInnerColor), 2));
  hDC->drawRoundedRect(QRectF(rc.left + 3, rc.top + 3, rc.Width() - 6, rc.Height() - 6), 4, 4);
  hDC->restore();
}

// ---- where the keys go when their control goes ----

namespace {

// In the tree and on screen as far as the tree goes: a box hidden or taken out since the keys
// left it has no place for them.
bool Shown(const CControlUI* c, const CControlUI* root) {
  for (; c; c = c->GetParent()) {
    if (!c->IsVisible() || !c->IsEnabled()) return false;
    if (c == root) return true;
  }
  return false;
}

long Gap(long a0, long a1, long b0, long b1) { return std::max({0L, b0 - a1, a0 - b1}); }

// The stop whose rectangle lies nearest to `rc` (the first of equals, in Tab order).
CControlUI* NearestStop(const std::vector<CControlUI*>& stops, const RECT& rc) {
  CControlUI* best = nullptr;
  long bestDistance = 0;
  for (CControlUI* stop : stops) {
    const RECT& at = stop->GetPos();
    const long dx = Gap(rc.left, rc.right, at.left, at.right);
    const long dy = Gap(rc.top, rc.bottom, at.top, at.bottom);
    const long distance = dx * dx + dy * dy;
    if (!best || distance < bestDistance) {
      best = stop;
      bestDistance = distance;
    }
  }
  return best;
}

// What took the place of the control that stood at `rc` (the button shown instead of the one
// hidden, the row moved up into a deleted row's place), else the first stop of the box's item at
// `index`, else of the next ones, else of the nearest one before it (the row before the last
// one deleted).
CControlUI* NeighbourStop(CContainerUI& box, int index, const RECT& rc) {
  std::vector<CControlUI*> stops;
  for (int i = 0; i < box.GetCount(); ++i) CollectTabStops(box.GetItemAt(i), stops);
  for (CControlUI* stop : stops) {
    const RECT& at = stop->GetPos();
    if (at.left < rc.right && rc.left < at.right && at.top < rc.bottom && rc.top < at.bottom) {
      return stop;
    }
  }
  stops.clear();
  for (int i = std::max(index, 0); i < box.GetCount() && stops.empty(); ++i) {
    CollectTabStops(box.GetItemAt(i), stops);
  }
  for (int i = std::min(index, box.GetCount()) - 1; i >= 0 && stops.empty(); --i) {
    CollectTabStops(box.GetItemAt(i), stops);
  }
  return stops.empty() ? nullptr : stops.front();
}

// The region a control lies in; null for none.
CControlUI* RegionOf(CControlUI* c) {
  for (; c; c = c->GetParent()) {
    if (c->GetKeyRegion() > 0) return c;
  }
  return nullptr;
}

void CollectRegions(CControlUI* c, std::vector<CControlUI*>& regions) {
  if (!c->IsVisible() || !c->IsEnabled()) return;
  if (c->GetKeyRegion() > 0) regions.push_back(c);
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  if (!box) return;
  for (int i = 0; i < box->GetCount(); ++i) CollectRegions(box->GetItemAt(i), regions);
}

}  // namespace

void CPaintManagerUI::FocusLeaving(CControlUI* pControl, int index) {
  // A window going down clears the focus as it reaps its controls, with no note to send.
  if (!pControl || !m_pFocus || m_bBeingDestroyed) return;
  bool holdsFocus = false;
  for (CControlUI* c = m_pFocus; c && !holdsFocus; c = c->GetParent()) holdsFocus = c == pControl;
  if (!holdsFocus) return;
  m_focusGone.clear();
  for (CControlUI* c = pControl; c->GetParent(); c = c->GetParent()) {
    CControlUI* box = c->GetParent();
    auto* items = static_cast<CContainerUI*>(box->GetInterface(L"Container"));
    int at = items ? items->GetItemIndex(c) : -1;
    if (at < 0 && c == pControl) at = index;
    // A list counts its rows, not the body that holds them: the row's place stands for both.
    if (at < 0 && !m_focusGone.empty() && box->GetInterface(L"List")) {
      at = m_focusGone.back().index;
    }
    m_focusGone.push_back({box, at, c->IsFloat(), c->GetPos()});
  }
  SetFocus(nullptr);
  if (m_focusGone.empty() || m_bHandOverPosted) return;
  // The change that took the control away is seldom over yet: the page shown instead, the
  // button that replaces it or the list's new count come after.
  m_bHandOverPosted = true;
  std::weak_ptr<bool> alive = AliveToken();
  QTimer::singleShot(0, [this, alive] {
    if (alive.expired()) return;
    m_bHandOverPosted = false;
    HandFocusOver();
  });
}

bool CPaintManagerUI::HandFocusOver() {
  std::vector<FocusPlace> places;
  places.swap(m_focusGone);
  if (places.empty() || m_pFocus || m_bBeingDestroyed || !m_pRoot) return false;
  UpdateLayout();
  bool fromHidden = false;
  for (const FocusPlace& place : places) {
    if (!place.box || !Shown(place.box, m_pRoot)) {
      fromHidden = true;
      continue;
    }
    CControlUI* target = nullptr;
    auto* box = static_cast<CContainerUI*>(place.box->GetInterface(L"Container"));
    if (place.box->IsTabGroup()) {
      const GroupItems items(place.box);
      int index = items.Find(std::max(place.index, 0), 1);
      if (index < 0) index = items.Find(std::min(place.index, items.Count()) - 1, -1);
      if (index >= 0) {
        place.box->SetTabGroupItem(index);
        target = place.box;
      }
    } else if (place.floating || (fromHidden && place.box->GetInterface(L"TabLayout"))) {
      // A floating box has no place in the reading order, only on screen; a tab layout shows
      // another page where the one with the keys was.
      std::vector<CControlUI*> stops;
      if (box) {
        for (int i = 0; i < box->GetCount(); ++i) CollectTabStops(box->GetItemAt(i), stops);
      }
      target = place.floating ? NearestStop(stops, place.rc) : stops.empty() ? nullptr : stops[0];
    } else if (box) {
      target = NeighbourStop(*box, place.index, place.rc);
    }
    if (target) {
      FocusStop(*this, m_hWndPaint, target);
      SetFocusCue(m_bFocusCue && m_pFocus && !HasNativeField(m_pFocus));
      return m_pFocus != nullptr;
    }
  }
  return false;
}

void CPaintManagerUI::ForgetFocusPlaces(CControlUI* pControl) {
  for (FocusPlace& place : m_focusGone) {
    if (place.box == pControl) place.box = nullptr;
  }
  std::erase_if(m_regionFocus, [pControl](const auto& remembered) {
    return remembered.first == pControl || remembered.second == pControl;
  });
}

CControlUI* CPaintManagerUI::ClickFocusTarget(CControlUI* pControl) const {
  // A button inside an item is no Tab stop either (the group is one): the item takes the keys,
  // so that the arrows go on from where the pointer was.
  for (CControlUI* c = pControl; c; c = c->GetParent()) {
    int index = -1;
    CControlUI* group = GroupOf(c, index);
    if (!group) continue;
    // The click chose the item; the group is entered there from now on.
    group->SetTabGroupItem(index);
    return c;
  }
  return pControl;
}

void CPaintManagerUI::RememberRegionFocus(CControlUI* pControl) {
  CControlUI* region = RegionOf(pControl);
  if (!region) return;
  for (auto& remembered : m_regionFocus) {
    if (remembered.first == region) {
      remembered.second = pControl;
      return;
    }
  }
  m_regionFocus.emplace_back(region, pControl);
}

bool CPaintManagerUI::FocusKeyRegion(CControlUI* pRegion) {
  if (!pRegion || !m_pRoot || !Shown(pRegion, m_pRoot)) return false;
  UpdateLayout();
  CControlUI* target = nullptr;
  for (const auto& [region, control] : m_regionFocus) {
    if (region == pRegion && Shown(control, m_pRoot)) target = control;
  }
  if (target) {
    if (!HasNativeField(target) && m_hWndPaint) m_hWndPaint->setFocus(Qt::TabFocusReason);
    SetFocus(target);
  } else {
    std::vector<CControlUI*> stops;
    CollectTabStops(pRegion, stops);
    if (stops.empty()) return false;
    FocusStop(*this, m_hWndPaint, stops.front());
  }
  SetFocusCue(m_pFocus && !HasNativeField(m_pFocus));
  return m_pFocus != nullptr;
}

bool CPaintManagerUI::SetNextKeyRegion(bool bForward) {
  if (!m_pRoot) return false;
  HandFocusOver();
  std::vector<CControlUI*> regions;
  CollectRegions(m_pRoot, regions);
  std::stable_sort(regions.begin(), regions.end(), [](CControlUI* a, CControlUI* b) {
    return a->GetKeyRegion() < b->GetKeyRegion();
  });
  const int count = static_cast<int>(regions.size());
  if (count == 0) return false;
  const auto at = std::find(regions.begin(), regions.end(), RegionOf(m_pFocus));
  int next = bForward ? 0 : count - 1;
  if (at != regions.end()) {
    next = static_cast<int>(at - regions.begin());
    next = (next + (bForward ? 1 : count - 1)) % count;
  }
  // A region with nothing to stand on (an empty page) is passed over.
  for (int tried = 0; tried < count; ++tried) {
    if (FocusKeyRegion(regions[static_cast<size_t>(next)])) return true;
    next = (next + (bForward ? 1 : count - 1)) % count;
  }
  return false;
}

}  // namespace DuiLib
