#include "duilib/UITabStops.h"

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIList.h"

#include <algorithm>

namespace DuiLib::tabstops {

GroupItems::GroupItems(CControlUI* group)
    : _list(static_cast<CListUI*>(group->GetInterface(L"List"))),
      _box(static_cast<CContainerUI*>(group->GetInterface(L"Container"))) {}

int GroupItems::Count() const { return _list ? _list->GetCount() : _box ? _box->GetCount() : 0; }

CControlUI* GroupItems::At(int i) const { return _list ? _list->GetItemAt(i) : _box->GetItemAt(i); }

int GroupItems::IndexOf(CControlUI* c) const {
  return _list ? _list->GetItemIndex(c) : _box ? _box->GetItemIndex(c) : -1;
}

int GroupItems::Columns() const {
  if (_list || Count() == 0) return 1;
  const long top = At(0)->GetPos().top;
  int columns = 1;
  while (columns < Count() && At(columns)->GetPos().top == top) ++columns;
  return columns;
}

bool GroupItems::Usable(int i) const {
  CControlUI* c = i >= 0 && i < Count() ? At(i) : nullptr;
  return c && c->IsVisible() && c->IsEnabled();
}

int GroupItems::Find(int from, int step) const {
  for (int i = from; i >= 0 && i < Count(); i += step) {
    if (Usable(i)) return i;
  }
  return -1;
}

bool HasNativeField(const CControlUI* c) { return c && c->PassesKeysToNativeWidget(); }

bool IsTabStop(CControlUI* c) {
  if (c->GetPos().IsEmpty() || !c->IsMouseEnabled()) return false;
  return HasNativeField(c) || c->GetInterface(L"Button") != nullptr ||
         c->GetInterface(L"Combo") != nullptr || c->IsKeyboardStop();
}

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

// Depth first, in the skin's order: the reading order of the layouts the skins use. `markAt`
// gets the number of stops found before `mark` was reached.
void CollectTabStops(CControlUI* c, std::vector<CControlUI*>& stops, const CControlUI* mark,
                     size_t* markAt) {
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

CControlUI* FirstStop(CControlUI* c) {
  if (!c) return nullptr;
  std::vector<CControlUI*> stops;
  CollectTabStops(c, stops);
  return stops.empty() ? nullptr : stops.front();
}

// In the tree and on screen as far as the tree goes: a box hidden or taken out since the keys
// left it has no place for them.
bool Shown(const CControlUI* c, const CControlUI* root) {
  for (; c; c = c->GetParent()) {
    if (!c->IsVisible() || !c->IsEnabled()) return false;
    if (c == root) return true;
  }
  return false;
}

namespace {

long Gap(long a0, long a1, long b0, long b1) { return std::max({0L, b0 - a1, a0 - b1}); }

}  // namespace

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

// The first stop of the box's item at `index`, else of the next ones, else of the nearest one
// before it (the row before the last one deleted).
CControlUI* ItemStop(CContainerUI& box, int index) {
  std::vector<CControlUI*> stops;
  for (int i = std::max(index, 0); i < box.GetCount() && stops.empty(); ++i) {
    CollectTabStops(box.GetItemAt(i), stops);
  }
  for (int i = std::min(index, box.GetCount()) - 1; i >= 0 && stops.empty(); --i) {
    CollectTabStops(box.GetItemAt(i), stops);
  }
  return stops.empty() ? nullptr : stops.front();
}

// What took the place of the control that stood at `rc` (the button shown instead of the one
// hidden, the row moved up into a deleted row's place), else the item's neighbour.
CControlUI* NeighbourStop(CContainerUI& box, int index, const RECT& rc) {
  std::vector<CControlUI*> stops;
  for (int i = 0; i < box.GetCount(); ++i) CollectTabStops(box.GetItemAt(i), stops);
  for (CControlUI* stop : stops) {
    const RECT& at = stop->GetPos();
    if (at.left < rc.right && rc.left < at.right && at.top < rc.bottom && rc.top < at.bottom) {
      return stop;
    }
  }
  return ItemStop(box, index);
}

// The region a control lies in; null for none.
CControlUI* RegionOf(CControlUI* c) {
  for (; c; c = c->GetParent()) {
    if (c->GetKeyRegion() > 0) return c;
  }
  return nullptr;
}

CListUI* RegionList(CControlUI* region) {
  if (!region) return nullptr;
  auto* box = static_cast<CContainerUI*>(region->GetInterface(L"Container"));
  for (int i = 0; box && i < box->GetCount(); ++i) {
    CControlUI* c = box->GetItemAt(i);
    if (!c->IsVisible() || c->GetKeyRegion() > 0) continue;
    if (auto* list = static_cast<CListUI*>(c->GetInterface(L"List")); list && c->IsTabGroup())
      return list;
    if (CListUI* inner = RegionList(c)) return inner;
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

// A control the keys can start on: one a person could also click; a list or grid with an item.
bool CanStartOn(CControlUI* c) {
  if (!c || !c->IsVisible() || !c->IsEnabled() || !c->IsMouseEnabled() || c->GetPos().IsEmpty())
    return false;
  if (!c->IsTabGroup()) return true;
  if (auto* list = static_cast<CListUI*>(c->GetInterface(L"List"))) return list->GetCount() > 0;
  auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"));
  return box && box->GetCount() > 0;
}

}  // namespace DuiLib::tabstops
