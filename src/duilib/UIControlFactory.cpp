/*
 * Turns a control's class name, as text, into a newly allocated object of the matching class. The
 * names are compared one after another, and the first match decides what is built. A new built-in
 * control needs its header included here and a line in the chain.
 */
#include <cwchar>
#include <string>

#include "duilib/UICheckBox.h"
#include "duilib/UICombo.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIEdit.h"
#include "duilib/UIGifAnim.h"
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIList.h"
#include "duilib/UIListContainerElement.h"
#include "duilib/UIListElement.h"
#include "duilib/UIListHeader.h"
#include "duilib/UIMenu.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIText.h"
#include "duilib/UITileLayout.h"
#include "duilib/UITreeView.h"

namespace DuiLib {

// The caller receives a raw pointer from new and has to see to its deletion. Matching is exact and
// case-sensitive, so "button" does not find "Button".
CControlUI* CreateBuiltinControl(LPCTSTR pstrClass) {
  // Copying into a wstring makes the comparisons below compare characters, not pointers, and turns
  // null into an empty name that matches nothing.
  const std::wstring c = pstrClass ? pstrClass : L"";
  if (c == L"Control") return new CControlUI;
  if (c == L"Container") return new CContainerUI;
  if (c == L"VerticalLayout") return new CVerticalLayoutUI;
  if (c == L"HorizontalLayout") return new CHorizontalLayoutUI;
  if (c == L"TabLayout") return new CTabLayoutUI;
  if (c == L"TileLayout") return new CTileLayoutUI;
  if (c == L"Label") return new CLabelUI;
  if (c == L"Text") return new CTextUI;
  if (c == L"Button") return new CButtonUI;
  if (c == L"Option") return new COptionUI;
  if (c == L"CheckBox") return new CCheckBoxUI;
  if (c == L"Edit") return new CEditUI;
  if (c == L"Progress") return new CProgressUI;
  if (c == L"Slider") return new CSliderUI;
  if (c == L"ScrollBar") return new CScrollBarUI;
  if (c == L"List") return new CListUI;
  if (c == L"ListHeader") return new CListHeaderUI;
  if (c == L"ListHeaderItem") return new CListHeaderItemUI;
  if (c == L"ListLabelElement") return new CListLabelElementUI;
  if (c == L"ListContainerElement") return new CListContainerElementUI;
  if (c == L"Combo") return new CComboUI;
  if (c == L"RichEdit") return new CRichEditUI;
  if (c == L"TreeView") return new CTreeViewUI;
  if (c == L"TreeNode") return new CTreeNodeUI;
  if (c == L"GifAnim") return new CGifAnimUI;
  if (c == L"MenuElement") return new CMenuElementUI;
  // An unknown name is no error here; callers must check for null before using the result.
  return nullptr;
}

}  // namespace DuiLib
