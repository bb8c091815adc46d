/*
 * Shows a tree as a flat list: a node is a row, and the hierarchy lives beside the rows in parent
 * pointers and child vectors. AddAt and InsertChildRows keep the rows in depth-first order, and a
 * row is shown only while its ancestors are expanded. AdoptNode ties a node's notifications to the
 * tree, whose handlers fold through SetItemExpand and spread check marks through SetItemCheckBox.
 * Keys arrive in DoEvent, and WalkKey moves the focus or folds.
 */
#include "duilib/UITreeView.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cwchar>

#include "duilib/UICheckBox.h"
#include "duilib/UIManager.h"

namespace DuiLib {

namespace {

// The indent is the base plus one step per level: a node at level 2 gets 2 + 2 * 16 = 34 pixels.
constexpr int kIndent = 16;
constexpr int kBaseIndent = 2;

// The folder button: a skin gives it images; without them it draws a chevron, and only for a
// node that has children.
class CTreeFolderButtonUI : public CCheckBoxUI {
 public:
  // The selected state stands for collapsed, the inverse of the node's expanded flag;
  // SetItemExpand keeps the two in step.
  void PaintStatusImage(HDC hDC) override {
    if (!m_sNormalImage.IsEmpty() || !m_sSelectedImage.IsEmpty()) {
      COptionUI::PaintStatusImage(hDC);
      return;
    }
    auto* node =
        static_cast<CTreeNodeUI*>(m_pParent ? m_pParent->GetInterface(L"TreeNode") : nullptr);
    if (!node || !node->IsHasChild()) return;
    const double cx = (m_rcItem.left + m_rcItem.right) / 2.0;
    const double cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
    QPainterPath path;
    if (m_bSelected) {  // collapsed: pointing right
      path.moveTo(cx - 2, cy - 4);
      path.lineTo(cx + 2, cy);
      path.lineTo(cx - 2, cy + 4);
    } else {
      path.moveTo(cx - 4, cy - 2);
      path.lineTo(cx, cy + 2);
      path.lineTo(cx + 4, cy - 2);
    }
    // Saving and restoring keeps the pen and the antialiasing from leaking into whatever is
    // painted next with this painter.
    hDC->save();
    hDC->setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0x73, 0x73, 0x74), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    hDC->setPen(pen);
    hDC->drawPath(path);
    hDC->restore();
  }
};

}  // namespace

CTreeNodeUI::CTreeNodeUI(CTreeNodeUI* pParentNode)
    : m_pParentNode(pParentNode),
      m_pDottedLine(new CControlUI),
      m_pFolderButton(new CTreeFolderButtonUI),
      m_pCheckBox(new CCheckBoxUI),
      m_pItemButton(new COptionUI) {
  m_cxyFixed.cy = 32;
  // This control's width is the row's indent; AddChildNode widens it once the node has a level.
  m_pDottedLine->SetFixedWidth(kBaseIndent);
  m_pFolderButton->SetFixedWidth(16);
  m_pCheckBox->SetFixedWidth(20);
  // The item button shows the node's text; a press on it is a press on the node.
  m_pItemButton->SetMouseEnabled(false);
  m_pItemButton->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS);
  m_pItemButton->SetTextPadding({4, 0, 4, 0});
  CListContainerElementUI::Add(m_pDottedLine);
  CListContainerElementUI::Add(m_pFolderButton);
  CListContainerElementUI::Add(m_pCheckBox);
  CListContainerElementUI::Add(m_pItemButton);
}

LPCTSTR CTreeNodeUI::GetClass() const { return L"TreeNodeUI"; }

LPVOID CTreeNodeUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TreeNode") == 0) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}

// A node becomes a child in the hierarchy with a row of its own; any other control goes inside
// this row.
bool CTreeNodeUI::Add(CControlUI* pControl) {
  if (auto* node = CTreeViewUI::NodeOf(pControl)) return AddChildNode(node);
  return CListContainerElementUI::Add(pControl);
}

// Refuses null, the node itself and a node that already has a parent, so a node is not listed
// under two parents.
bool CTreeNodeUI::AddChildNode(CTreeNodeUI* pNode) {
  if (!pNode || pNode == this || pNode->m_pParentNode) return false;
  pNode->m_pParentNode = this;
  m_aChildNodes.push_back(pNode);
  // The new child may bring a subtree built earlier, and the levels of all its nodes have just
  // changed, so each indent is set again.
  std::vector<CTreeNodeUI*> subtree{pNode};
  pNode->CollectDescendants(subtree);
  for (CTreeNodeUI* n : subtree)
    n->m_pDottedLine->SetFixedWidth(kBaseIndent + kIndent * n->GetTreeLevel());
  // While this node is in no tree there are no rows to insert; AddAt collects the descendants when
  // the node is added to one.
  if (m_pTreeView) m_pTreeView->InsertChildRows(pNode);
  Invalidate();
  return true;
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int iIndex) const {
  if (iIndex < 0 || iIndex >= GetCountChild()) return nullptr;
  return m_aChildNodes[static_cast<size_t>(iIndex)];
}

int CTreeNodeUI::GetTreeLevel() const {
  int level = 0;
  for (const CTreeNodeUI* p = m_pParentNode; p; p = p->m_pParentNode) ++level;
  return level;
}

// A parent comes before its children and a child's whole subtree before the next sibling, which is
// the row order AddAt relies on.
void CTreeNodeUI::CollectDescendants(std::vector<CTreeNodeUI*>& out) const {
  for (CTreeNodeUI* c : m_aChildNodes) {
    out.push_back(c);
    c->CollectDescendants(out);
  }
}

// The text is kept twice: on the row itself and on the item button, which draws it.
void CTreeNodeUI::SetText(LPCTSTR pstrText) {
  CListContainerElementUI::SetText(pstrText);
  m_pItemButton->SetText(pstrText);
}

void CTreeNodeUI::CheckBoxSelected(bool bSelected, bool bTriggerEvent) {
  m_pCheckBox->Selected(bSelected, bTriggerEvent);
}

bool CTreeNodeUI::IsCheckBoxSelected() const { return m_pCheckBox->IsSelected(); }

// A double click goes out only as a notification; the folding happens in the handler AdoptNode
// attached. A disabled node swallows it.
void CTreeNodeUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_DBLCLICK) {
    if (IsEnabled() && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMDBCLICK);
    return;
  }
  CListContainerElementUI::DoEvent(event);
}

void CTreeNodeUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"folderattr") {
    m_pFolderButton->ApplyAttributeList(pstrValue);
  } else if (name == L"checkboxattr") {
    m_pCheckBox->ApplyAttributeList(pstrValue);
  } else if (name == L"itemattr") {
    m_pItemButton->ApplyAttributeList(pstrValue);
  } else if (name == L"dotlineattr") {
    m_pDottedLine->ApplyAttributeList(pstrValue);
  } else {
    CListContainerElementUI::SetAttribute(pstrName, pstrValue);
  }
}

// ---------------------------------------------------------------------------------------------

CTreeViewUI::CTreeViewUI() { SetTabGroup(true); }

LPCTSTR CTreeViewUI::GetClass() const { return L"TreeViewUI"; }

LPVOID CTreeViewUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TreeView") == 0) return this;
  return CListUI::GetInterface(pstrName);
}

CTreeNodeUI* CTreeViewUI::NodeOf(CControlUI* pControl) {
  return pControl ? static_cast<CTreeNodeUI*>(pControl->GetInterface(L"TreeNode")) : nullptr;
}

bool CTreeViewUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

// Inserts a node and its whole subtree as consecutive rows; controls that are not nodes go in as
// plain rows. A node added at 3 with descendants A, A1 and B puts those at 4, 5 and 6.
bool CTreeViewUI::AddAt(CControlUI* pControl, int iIndex) {
  CTreeNodeUI* node = NodeOf(pControl);
  if (!node) return CListUI::AddAt(pControl, iIndex);
  if (!CListUI::AddAt(node, iIndex)) return false;
  AdoptNode(node);
  std::vector<CTreeNodeUI*> subtree;
  node->CollectDescendants(subtree);
  int at = iIndex + 1;
  for (CTreeNodeUI* n : subtree) {
    // The position advances only after a successful insert, so a refused row leaves no gap.
    if (CListUI::AddAt(n, at)) ++at;
    AdoptNode(n);
  }
  // The walk goes up to the topmost ancestor, since a collapsed node anywhere above hides the row
  // even if its direct parent is expanded.
  for (CTreeNodeUI* n : subtree) {
    bool shown = true;
    for (CTreeNodeUI* p = n->m_pParentNode; p; p = p->m_pParentNode)
      shown = shown && p->m_bExpanded;
    n->SetInternVisible(shown);
  }
  return true;
}

// Expects a node whose parent is already set. The row goes after the last one of the parent's
// subtree: with the parent at 4 and its descendants at 5 and 6, it lands at 7. A parent without
// placed descendants counts with its own row.
void CTreeViewUI::InsertChildRows(CTreeNodeUI* pNode) {
  CTreeNodeUI* parent = pNode->m_pParentNode;
  std::vector<CTreeNodeUI*> placed{parent};
  parent->CollectDescendants(placed);
  int last = -1;
  for (CTreeNodeUI* n : placed) last = std::max(last, GetItemIndex(n));
  // The parent has no row in this list, so there is no place to insert at.
  if (last < 0) return;
  AddAt(pNode, last + 1);
  bool shown = true;
  for (CTreeNodeUI* p = parent; p; p = p->m_pParentNode) shown = shown && p->m_bExpanded;
  // AddAt sets the visibility of the descendants but not of the node itself, so that is done here.
  if (!shown) pNode->SetInternVisible(false);
}

void CTreeViewUI::AdoptNode(CTreeNodeUI* pNode) {
  // Handlers are attached once per tree. Attached twice, one double click would toggle the node
  // twice and leave it as it was.
  if (pNode->m_pTreeView == this) return;
  pNode->m_pTreeView = this;
  // The handlers hold a plain pointer to this tree, so they must not run after it is destroyed.
  pNode->OnNotify += [this](void* p) {
    const auto* msg = static_cast<TNotifyUI*>(p);
    // A node activated by keys folds or unfolds as on a double click.
    if (m_bNodeNotify &&
        (msg->sType == DUI_MSGTYPE_ITEMDBCLICK || msg->sType == DUI_MSGTYPE_ITEMACTIVATE)) {
      OnDBClickItem(p);
    }
    return true;
  };
  pNode->GetFolderButton()->OnNotify += [this](void* p) {
    const auto* msg = static_cast<TNotifyUI*>(p);
    if (m_bFolderNotify && msg->sType == DUI_MSGTYPE_SELECTCHANGED) OnFolderChanged(p);
    return true;
  };
  pNode->GetCheckBox()->OnNotify += [this](void* p) {
    const auto* msg = static_cast<TNotifyUI*>(p);
    if (m_bCheckBoxNotify && msg->sType == DUI_MSGTYPE_SELECTCHANGED) OnCheckBoxChanged(p);
    return true;
  };
}

// Folds or unfolds one node and ignores nodes of another tree. Nested nodes keep their own state:
// if A holds a collapsed B, expanding A shows B but not B's children.
void CTreeViewUI::SetItemExpand(bool bExpanded, CTreeNodeUI* pTreeNode) {
  if (!pTreeNode || pTreeNode->m_pTreeView != this) return;
  pTreeNode->m_bExpanded = bExpanded;
  // The button is set without triggering its event, so the change does not come back through
  // OnFolderChanged.
  pTreeNode->GetFolderButton()->Selected(!bExpanded, false);
  std::vector<CTreeNodeUI*> subtree;
  pTreeNode->CollectDescendants(subtree);
  for (CTreeNodeUI* n : subtree) {
    bool shown = true;
    for (CTreeNodeUI* p = n->m_pParentNode; p; p = p->m_pParentNode)
      shown = shown && p->m_bExpanded;
    n->SetInternVisible(shown);
  }
  NeedUpdate();
}

// Sets the node and all its descendants; ancestors keep their state. The boxes change without
// events, otherwise each would start its own walk through OnCheckBoxChanged.
void CTreeViewUI::SetItemCheckBox(bool bSelected, CTreeNodeUI* pTreeNode) {
  if (!pTreeNode) return;
  std::vector<CTreeNodeUI*> subtree{pTreeNode};
  pTreeNode->CollectDescendants(subtree);
  for (CTreeNodeUI* n : subtree) n->CheckBoxSelected(bSelected, false);
}

bool CTreeViewUI::OnDBClickItem(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (CTreeNodeUI* node = NodeOf(msg ? msg->pSender : nullptr)) ToggleItem(node);
  return true;
}

// The sender is the folder button and its parent is the node. The button has already changed, so
// its new state is carried over inverted: selected means collapse.
bool CTreeViewUI::OnFolderChanged(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || !msg->pSender) return true;
  auto* folder = static_cast<CCheckBoxUI*>(msg->pSender->GetInterface(L"CheckBox"));
  CTreeNodeUI* node = NodeOf(msg->pSender->GetParent());
  if (folder && node) SetItemExpand(!folder->IsSelected(), node);
  return true;
}

// The box already holds its new state, which is copied down to the node's descendants.
bool CTreeViewUI::OnCheckBoxChanged(void* param) {
  const auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || !msg->pSender) return true;
  auto* box = static_cast<CCheckBoxUI*>(msg->pSender->GetInterface(L"CheckBox"));
  CTreeNodeUI* node = NodeOf(msg->pSender->GetParent());
  if (box && node) SetItemCheckBox(box->IsSelected(), node);
  return true;
}

void CTreeViewUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    CTreeNodeUI* node = NodeOf(event.pSender);
    // Only keys sent from a node of this tree are walked here; those WalkKey does not take go on
    // to the list.
    if (node && node->m_pTreeView == this && WalkKey(node, static_cast<UINT>(event.chKey))) return;
  }
  CListUI::DoEvent(event);
}

// Returns true for each key the tree claims, even when nothing moves, so the list does not act on
// it as well. Up on the first row asks for index -1, gets null and stops there.
bool CTreeViewUI::WalkKey(CTreeNodeUI* pNode, UINT key) {
  const int index = GetItemIndex(pNode);
  CTreeNodeUI* next = nullptr;
  switch (key) {
    case VK_UP:
      next = ShownNode(index - 1, -1);
      break;
    case VK_DOWN:
      next = ShownNode(index + 1, 1);
      break;
    case VK_HOME:
      next = ShownNode(0, 1);
      break;
    case VK_END:
      next = ShownNode(GetCount() - 1, -1);
      break;
    case VK_RIGHT:
      // Right on a leaf does nothing, on a collapsed node it unfolds, and on an expanded one it
      // steps to a child.
      if (!pNode->IsHasChild()) return true;
      if (!pNode->IsExpanded()) {
        SetItemExpand(true, pNode);
        return true;
      }
      next = ShownNode(index + 1, 1);
      // When no child can take the focus, the next usable row is a sibling or lies further out,
      // and Right must not leave the node.
      if (next && next->GetParentNode() != pNode) next = nullptr;
      break;
    case VK_LEFT:
      // Left folds an expanded node first; a second press then goes up to the parent.
      if (pNode->IsHasChild() && pNode->IsExpanded()) {
        SetItemExpand(false, pNode);
        return true;
      }
      next = pNode->GetParentNode();
      // A hidden root holds the top rows; there is nowhere to go up to.
      if (next && (!next->IsVisible() || !next->IsEnabled() || next->GetPos().IsEmpty()))
        next = nullptr;
      break;
    default:
      return false;
  }
  if (next) FocusNode(next);
  return true;
}

// Skips rows that are folded away, disabled or without an area. A start outside the list gives
// null, and step must not be 0 or the loop could stay on one row.
CTreeNodeUI* CTreeViewUI::ShownNode(int from, int step) const {
  for (int i = from; i >= 0 && i < GetCount(); i += step) {
    CTreeNodeUI* node = NodeOf(GetItemAt(i));
    if (node && node->IsVisible() && node->IsEnabled() && !node->GetPos().IsEmpty()) return node;
  }
  return nullptr;
}

// The node must not be null; WalkKey checks that before calling.
void CTreeViewUI::FocusNode(CTreeNodeUI* pNode) {
  EnsureVisible(GetItemIndex(pNode));
  pNode->SetFocus();
  // The focus frame leaves one row for another.
  Invalidate();
}

}  // namespace DuiLib
