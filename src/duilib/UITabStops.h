#pragma once
// The Tab stops of a control tree, as the keyboard sees it: what a stop is, the keyboard
// groups and regions, and the neighbours the keys may go to. Pure reads of the tree; the
// focus navigator decides with them.

#include "duilib/UIDefs.h"

#include <cstddef>
#include <vector>

namespace DuiLib {

class CContainerUI;
class CControlUI;
class CListUI;

namespace tabstops {

// Edits and web pages hand the keys on to a native widget, which shows its own caret; every
// other control keeps them in the window's own widget.
bool HasNativeField(const CControlUI* c);
// A field, button, drop-down or keyboard stop that is laid out and can be clicked.
bool IsTabStop(CControlUI* c);

// The items of a keyboard group: a list's rows (not its header and body) or a container's
// children.
class GroupItems {
 public:
  explicit GroupItems(CControlUI* group);
  int Count() const;
  CControlUI* At(int i) const;
  int IndexOf(CControlUI* c) const;
  CListUI* List() const { return _list; }
  // As laid out: a grid chooses its columns by its width, a list has one.
  int Columns() const;
  bool Usable(int i) const;
  // From `from` on in steps of `step`, the first item the keyboard can stand on; -1 for none.
  int Find(int from, int step) const;

 private:
  CListUI* _list;
  CContainerUI* _box;
};

// The group `c` is an item of, with the item's index; null when it is none.
CControlUI* GroupOf(CControlUI* c, int& index);
// Scrolls a group so that its item is in sight (a list does it as it selects).
void ScrollIntoView(CControlUI* group, CControlUI* item);
// Depth first, in the skin's order: the reading order of the layouts the skins use. A group
// is one stop. `markAt` gets the number of stops found before `mark` was reached.
void CollectTabStops(CControlUI* c, std::vector<CControlUI*>& stops,
                     const CControlUI* mark = nullptr, size_t* markAt = nullptr);
// The first stop at or in `c` in the Tab order; null when it has none.
CControlUI* FirstStop(CControlUI* c);
// In the tree and on screen as far as the tree goes.
bool Shown(const CControlUI* c, const CControlUI* root);
// The stop whose rectangle lies nearest to `rc` (the first of equals, in Tab order).
CControlUI* NearestStop(const std::vector<CControlUI*>& stops, const RECT& rc);
// The first stop of the box's item at `index`, else of the next ones, else of the nearest one
// before it.
CControlUI* ItemStop(CContainerUI& box, int index);
// What took the place of the control that stood at `rc`, else the item's neighbour.
CControlUI* NeighbourStop(CContainerUI& box, int index, const RECT& rc);
// The region ("keyregion") a control lies in; null for none.
CControlUI* RegionOf(CControlUI* c);
// The first shown keyboard group with a selection (a list, a tree) in the region, not counting
// the regions inside it; null for none.
CListUI* RegionList(CControlUI* region);
// The shown regions under `c`, in the skin's order.
void CollectRegions(CControlUI* c, std::vector<CControlUI*>& regions);
// A control the keys can start on: one a person could also click; a list or grid with an item.
bool CanStartOn(CControlUI* c);

}  // namespace tabstops

}  // namespace DuiLib
