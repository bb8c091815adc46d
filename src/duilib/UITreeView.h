#pragma once

#include <vector>

#include "duilib/UIList.h"
#include "duilib/UIListContainerElement.h"

namespace DuiLib {

class CCheckBoxUI;
class COptionUI;
class CTreeViewUI;

// A row of a tree: indent ("dotted line"), folder button, check box and item button, then the
// controls of its skin. Child nodes are rows of the same tree placed after it; collapsing hides
// them. A checked folder button means "collapsed".
class CTreeNodeUI : public CListContainerElementUI {
 public:
  explicit CTreeNodeUI(CTreeNodeUI* pParentNode = nullptr);

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // A tree node added here becomes a child node; any other control joins the row.
  bool Add(CControlUI* pControl) override;
  bool AddChildNode(CTreeNodeUI* pNode);
  int GetCountChild() const { return static_cast<int>(m_aChildNodes.size()); }
  CTreeNodeUI* GetChildNode(int iIndex) const;
  bool IsHasChild() const { return !m_aChildNodes.empty(); }
  CTreeNodeUI* GetParentNode() const { return m_pParentNode; }
  CTreeViewUI* GetTreeView() const { return m_pTreeView; }
  int GetTreeLevel() const;
  bool IsExpanded() const { return m_bExpanded; }
  // Every node below this one, depth first (the order of their rows).
  void CollectDescendants(std::vector<CTreeNodeUI*>& out) const;

  void SetText(LPCTSTR pstrText) override;
  void CheckBoxSelected(bool bSelected, bool bTriggerEvent = true);
  bool IsCheckBoxSelected() const;

  CControlUI* GetDottedLine() const { return m_pDottedLine; }
  CCheckBoxUI* GetFolderButton() const { return m_pFolderButton; }
  CCheckBoxUI* GetCheckBox() const { return m_pCheckBox; }
  COptionUI* GetItemButton() const { return m_pItemButton; }

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 private:
  friend class CTreeViewUI;
  CTreeNodeUI* m_pParentNode;
  CTreeViewUI* m_pTreeView = nullptr;
  std::vector<CTreeNodeUI*> m_aChildNodes;
  bool m_bExpanded = true;
  CControlUI* m_pDottedLine;
  CCheckBoxUI* m_pFolderButton;
  CCheckBoxUI* m_pCheckBox;
  COptionUI* m_pItemButton;
};

// A list whose rows are tree nodes. Selecting a node sends "itemselect" (wParam new index,
// lParam old index); nodes send "itemclick". The tree itself answers a node's double click
// (toggle), its folder button (expand or collapse) and its check box (the same check for the
// children); each answer can be switched off for a window that binds its own.
// The whole tree is one Tab stop. On a focused node Up, Down, Home and End move the focus
// without choosing, Right unfolds (or goes to the first child), Left folds (or goes to the
// parent); Return and space send "itemactivate" from the node.
class CTreeViewUI : public CListUI {
 public:
  CTreeViewUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;

  void SetItemExpand(bool bExpanded, CTreeNodeUI* pTreeNode);
  void SetItemCheckBox(bool bSelected, CTreeNodeUI* pTreeNode);
  void ToggleItem(CTreeNodeUI* pTreeNode) { SetItemExpand(!pTreeNode->IsExpanded(), pTreeNode); }

  void SetNodeNotify(bool bEnable) { m_bNodeNotify = bEnable; }
  void SetFolderNotify(bool bEnable) { m_bFolderNotify = bEnable; }
  void SetCheckBoxNotify(bool bEnable) { m_bCheckBoxNotify = bEnable; }

  // The tree's own answers; param is the TNotifyUI of the node, folder button or check box.
  bool OnDBClickItem(void* param);
  bool OnFolderChanged(void* param);
  bool OnCheckBoxChanged(void* param);

  void DoEvent(TEventUI& event) override;

 private:
  friend class CTreeNodeUI;
  // Places a node that was just added to its parent node (and its subtree) into the rows.
  void InsertChildRows(CTreeNodeUI* pNode);
  void AdoptNode(CTreeNodeUI* pNode);
  static CTreeNodeUI* NodeOf(CControlUI* pControl);
  // The arrow keys on a focused node; false for a key the tree does not walk with.
  bool WalkKey(CTreeNodeUI* pNode, UINT key);
  // From row `from` on in steps of `step`, the first node the keys can stand on; null for none.
  CTreeNodeUI* ShownNode(int from, int step) const;
  void FocusNode(CTreeNodeUI* pNode);

  bool m_bNodeNotify = true;
  bool m_bFolderNotify = true;
  bool m_bCheckBoxNotify = true;
};

}  // namespace DuiLib
