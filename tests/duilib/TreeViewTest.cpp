/*
 * Tests a tree view through a real window: how nodes become rows, how folding shows and hides
 * them, and what mouse clicks change and announce. The fixture opens the skin below, finds the
 * tree in it and looks nodes up by name. Clicks go in through the window's handle, and the
 * notifications they cause collect in w.notes, which tests filter or clear. The tree is also a
 * flat list of rows, so a node has an index there as well as a parent.
 */
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include "TestWindow.h"
#include "duilib/UICheckBox.h"
#include "duilib/UITreeView.h"

using namespace DuiLib;

namespace {

// Rows take their indices in document order: node_a 0, node_a1 1, node_a1x 2, node_a2 3, node_b 4.
// The selection test spells out 3 and 4, so a node added or moved here changes what it must
// expect.
const wchar_t* kTreeXml =
    LR"(<Window size="300,400">
  <VerticalLayout>
    <TreeView name="tree_tool">
      <TreeNode name="node_a" text="文字转语音">
        <TreeNode name="node_a1" text="A1">
          <TreeNode name="node_a1x" text="A1x"/>
        </TreeNode>
        <TreeNode name="node_a2" text="A2"/>
      </TreeNode>
      <TreeNode name="node_b" text="B"/>
    </TreeView>
  </VerticalLayout>
</Window>)";

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, which is why the tests use tree without
    // a null check. TearDown still runs.
    ASSERT_TRUE(w.Open(300, 400));
    tree = w.Find<CTreeViewUI>(L"tree_tool");
    ASSERT_TRUE(tree);
  }
  void TearDown() override { w.DestroyWindow(); }

  CTreeNodeUI* Node(const wchar_t* name) { return w.Find<CTreeNodeUI>(name); }
  // Walks the flat list and keeps the rows that are visible themselves. The layout is brought up
  // to date first, so positions read after this call are current too.
  std::vector<std::wstring> ShownRows() {
    w.pm.UpdateLayout();
    std::vector<std::wstring> names;
    for (int i = 0; i < tree->GetCount(); ++i) {
      if (tree->GetItemAt(i)->IsVisible()) names.push_back(tree->GetItemAt(i)->GetName());
    }
    return names;
  }
  void DoubleClick(CControlUI* c) {
    const QPoint at = duitest::CenterOf(c);
    duitest::DoubleClick(w.GetHWND(), at.x(), at.y());
  }

  duitest::TestWindow w{kTreeXml};
  CTreeViewUI* tree = nullptr;
};

using Rows = std::vector<std::wstring>;

TEST_F(TreeViewTest, NodesFromTheSkinBecomeRowsInTreeOrder) {
  EXPECT_EQ(ShownRows(), (Rows{L"node_a", L"node_a1", L"node_a1x", L"node_a2", L"node_b"}));
  EXPECT_EQ(Node(L"node_a1x")->GetParentNode(), Node(L"node_a1"));
  EXPECT_EQ(Node(L"node_a1")->GetParentNode(), Node(L"node_a"));
  EXPECT_EQ(Node(L"node_a")->GetParentNode(), nullptr);
  // Only direct children count: node_a1 and node_a2, but not the grandchild node_a1x.
  EXPECT_EQ(Node(L"node_a")->GetCountChild(), 2);
  EXPECT_EQ(Node(L"node_a1x")->GetTreeLevel(), 2);
  // Deeper nodes are indented further.
  EXPECT_GT(Node(L"node_a1x")->GetItemButton()->GetPos().left,
            Node(L"node_a1")->GetItemButton()->GetPos().left);
  EXPECT_EQ(Node(L"node_a")->GetItemButton()->GetText(), L"文字转语音");
}

TEST_F(TreeViewTest, ChildrenAddedInCodeGoAfterTheParentsLastDescendant) {
  // A hidden root holding the tools, as the main window builds it.
  auto* root = new CTreeNodeUI;
  // The root takes no room on screen but is still a row with an index, from which the children's
  // places are measured below.
  root->SetFixedHeight(0);
  root->SetVisible(false);
  ASSERT_TRUE(tree->Add(root));
  auto* t0 = new CTreeNodeUI;
  t0->SetName(L"tool_0");
  auto* group = new CTreeNodeUI;
  group->SetName(L"group");
  ASSERT_TRUE(root->AddChildNode(t0));
  ASSERT_TRUE(root->AddChildNode(group));
  auto* t6 = new CTreeNodeUI;
  t6->SetName(L"tool_6");
  ASSERT_TRUE(group->AddChildNode(t6));
  auto* t1 = new CTreeNodeUI;
  t1->SetName(L"tool_1");
  ASSERT_TRUE(root->AddChildNode(t1));
  EXPECT_EQ(tree->GetItemIndex(t0), tree->GetItemIndex(root) + 1);
  EXPECT_EQ(tree->GetItemIndex(t6), tree->GetItemIndex(group) + 1);
  // Under the root the rows now run tool_0, group, tool_6, tool_1: the new child goes after the
  // group's own child, not straight after the group.
  EXPECT_EQ(tree->GetItemIndex(t1), tree->GetItemIndex(t6) + 1);
  EXPECT_EQ(t6->GetParentNode(), group);
  EXPECT_FALSE(root->AddChildNode(t6));  // a node has one parent
  // A child added under a collapsed node starts hidden.
  tree->SetItemExpand(false, group);
  auto* t7 = new CTreeNodeUI;
  group->AddChildNode(t7);
  EXPECT_FALSE(t7->IsVisible());
  // tool_1 is the group's sibling, so the fold does not touch it, and the invisible root does not
  // hide it either.
  EXPECT_TRUE(t1->IsVisible());
}

TEST_F(TreeViewTest, CollapsingHidesTheSubtreeAndExpandingKeepsInnerState) {
  CTreeNodeUI* a = Node(L"node_a");
  CTreeNodeUI* a1 = Node(L"node_a1");
  // The inner node is folded before the outer one, so that unfolding the outer one has a state to
  // preserve.
  tree->SetItemExpand(false, a1);
  EXPECT_EQ(ShownRows(), (Rows{L"node_a", L"node_a1", L"node_a2", L"node_b"}));
  // A selected folder button means folded, an unselected one expanded.
  EXPECT_TRUE(a1->GetFolderButton()->IsSelected());
  tree->SetItemExpand(false, a);
  EXPECT_EQ(ShownRows(), (Rows{L"node_a", L"node_b"}));
  // Folded rows leave no gap: node_b moves up to touch node_a.
  EXPECT_EQ(Node(L"node_b")->GetPos().top, a->GetPos().bottom);
  tree->ToggleItem(a);
  EXPECT_EQ(ShownRows(), (Rows{L"node_a", L"node_a1", L"node_a2", L"node_b"}));
  EXPECT_FALSE(a->GetFolderButton()->IsSelected());
}

TEST_F(TreeViewTest, TheTreeAnswersFolderDoubleClickAndCheckBoxUnlessSwitchedOff) {
  CTreeNodeUI* a = Node(L"node_a");
  // Clicks come in pairs, folding and then unfolding, so the next step starts from an expanded
  // node.
  duitest::ClickControl(w.GetHWND(), a->GetFolderButton());
  EXPECT_FALSE(a->IsExpanded());
  duitest::ClickControl(w.GetHWND(), a->GetFolderButton());
  EXPECT_TRUE(a->IsExpanded());
  DoubleClick(a->GetItemButton());
  EXPECT_FALSE(a->IsExpanded());
  DoubleClick(a->GetItemButton());
  EXPECT_TRUE(a->IsExpanded());
  duitest::ClickControl(w.GetHWND(), a->GetCheckBox());
  // A tick passes down the whole subtree, here two levels, but not to the sibling node_b.
  EXPECT_TRUE(Node(L"node_a1x")->IsCheckBoxSelected());
  EXPECT_TRUE(Node(L"node_a2")->IsCheckBoxSelected());
  EXPECT_FALSE(Node(L"node_b")->IsCheckBoxSelected());

  tree->SetFolderNotify(false);
  tree->SetNodeNotify(false);
  tree->SetCheckBoxNotify(false);
  duitest::ClickControl(w.GetHWND(), a->GetFolderButton());
  DoubleClick(a->GetItemButton());
  duitest::ClickControl(w.GetHWND(), a->GetCheckBox());
  EXPECT_TRUE(a->IsExpanded());
  // node_a2 keeps the tick from the first click on the box, as the second is not passed down.
  EXPECT_TRUE(Node(L"node_a2")->IsCheckBoxSelected());
  // The window still hears the folder button and may call the tree's handling itself.
  int folderNotes = 0;
  // The notes were not cleared, so clicks made before the switches count as well.
  for (const auto& n : w.notes) folderNotes += n.type == L"selectchanged" ? 1 : 0;
  EXPECT_GE(folderNotes, 4);
}

// A node's double click is "itemdbclick", DuiLib's own text, not a list row's activation.
TEST_F(TreeViewTest, DoubleClickingANodeSendsItemDbClick) {
  w.notes.clear();
  DoubleClick(Node(L"node_b")->GetItemButton());
  std::vector<std::wstring> types;
  for (const auto& n : w.notes) {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (n.sender == L"node_b" && n.type.rfind(L"item", 0) == 0) types.push_back(n.type);
  }
  EXPECT_EQ(types, (std::vector<std::wstring>{L"itemclick", L"itemdbclick"}));
}

TEST_F(TreeViewTest, ClickingANodeSendsItemClickAndTheTreeSendsItemSelect) {
  duitest::ClickControl(w.GetHWND(), Node(L"node_a2")->GetItemButton());
  duitest::ClickControl(w.GetHWND(), Node(L"node_b")->GetItemButton());
  std::vector<std::wstring> clicks;
  // Each pair is the index of the newly selected row and that of the one before, with -1 for none:
  // first {3, -1}, then {4, 3}.
  std::vector<std::pair<WPARAM, LPARAM>> selects;
  for (const auto& n : w.notes) {
    if (n.type == L"itemclick") clicks.push_back(n.sender);
    if (n.type == L"itemselect" && n.sender == L"tree_tool")
      selects.emplace_back(n.wParam, n.lParam);
  }
  EXPECT_EQ(clicks, (Rows{L"node_a2", L"node_b"}));
  ASSERT_EQ(selects.size(), 2u);
  EXPECT_EQ(selects[0], (std::pair<WPARAM, LPARAM>{3, -1}));
  EXPECT_EQ(selects[1], (std::pair<WPARAM, LPARAM>{4, 3}));
  EXPECT_TRUE(Node(L"node_b")->IsSelected());
  EXPECT_FALSE(Node(L"node_a2")->IsSelected());
}

// A window may fold its tree away and switch pages while it is hidden: the selection still
// follows, so that the right node is marked when the tree comes back.
TEST_F(TreeViewTest, ANodeIsSelectedWhileTheTreeIsHidden) {
  ASSERT_TRUE(tree->SelectItem(Node(L"node_b")->GetIndex()));
  tree->GetParent()->SetVisible(false);
  // Drops the itemselect of the first selection, so that exactly one note must remain.
  w.notes.clear();
  EXPECT_TRUE(tree->SelectItem(Node(L"node_a2")->GetIndex()));
  EXPECT_TRUE(Node(L"node_a2")->IsSelected());
  EXPECT_FALSE(Node(L"node_b")->IsSelected());
  ASSERT_EQ(w.notes.size(), 1u);
  EXPECT_EQ(w.notes[0].type, L"itemselect");
  EXPECT_EQ(w.notes[0].wParam, static_cast<WPARAM>(Node(L"node_a2")->GetIndex()));
  EXPECT_EQ(w.notes[0].lParam, static_cast<LPARAM>(Node(L"node_b")->GetIndex()));
  // In a shown tree, a node folded away stays out of reach.
  tree->GetParent()->SetVisible(true);
  tree->SetItemExpand(false, Node(L"node_a1"));
  EXPECT_FALSE(tree->SelectItem(Node(L"node_a1x")->GetIndex()));
}

}  // namespace
