// The main window with the speech page at the sizes it allows, laid out offscreen: every tool
// is drawn whole inside its panel and clear of its neighbours, and the guide bubbles cover no
// tool.
#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "TtsGuiSupport.h"
#include "duilib/UIManager.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UITreeView.h"
#include "pages/MainWnd.h"
#include "pages/MainWndTestHost.h"
#include "pages/PagesControls.h"
#include "tts/PageTextToAudio.h"
#include "ui/PageRegistry.h"

namespace {

using namespace DuiLib;
using namespace tts_test;

std::string Describe(CControlUI* c) {
  std::wstring name = c->GetName().GetData();
  if (name.empty()) name = c->GetText().GetData();
  const RECT& r = c->GetPos();
  return platform::WideToUtf8String(name) + " [" + std::to_string(r.left) + "," +
         std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) +
         "]";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsAncestor(CControlUI* maybe, CControlUI* c) {
  for (CControlUI* p = c->GetParent(); p; p = p->GetParent()) {
    if (p == maybe) return true;
  }
  return false;
}

// What a person clicks or types into: buttons, options, check boxes, fields, sliders and the
// navigation's tool nodes.
bool IsTool(CControlUI* c) {
  for (const wchar_t* kind : {L"Button", L"Option", L"CheckBox", L"Edit", L"Slider", L"TreeNode"}) {
    if (c->GetInterface(kind)) return true;
  }
  return false;
}

// Text a person reads: labels and buttons with text.
bool HasText(CControlUI* c) { return !c->GetText().IsEmpty() && c->GetInterface(L"Label"); }

void Collect(CControlUI* c, std::vector<CControlUI*>& shown) {
  if (!c->IsVisible()) return;
  shown.push_back(c);
  if (auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"))) {
    for (int i = 0; i < box->GetCount(); ++i) Collect(box->GetItemAt(i), shown);
  }
}

// A control lies inside every ancestor (a scrolling list lets its rows out: they are reached
// by scrolling), and a control in the flow inside its parent's inset.
bool Clipped(CControlUI* c) {
  for (CControlUI* p = c->GetParent(); p; p = p->GetParent()) {
    auto* box = static_cast<CContainerUI*>(p->GetInterface(L"Container"));
    if (box && box->GetVerticalScrollBar() && box->GetVerticalScrollBar()->IsVisible()) break;
    if (!Inside(c->GetPos(), p->GetPos())) return true;
  }
  return false;
}

class MainWndSizes : public TtsGuiTest {
 protected:
  void SetUp() override {
    TtsGuiTest::SetUp();
    PageRegistry::InstallSkinClasses();
    RegisterTtsControls();
    RegisterPagesControls();
    wnd = pagestest::OpenMainWnd(host);
    ASSERT_NE(wnd, nullptr);
    page = dynamic_cast<CPageTextToAudio*>(wnd->GetPageOfTool(0));
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
    wnd.reset();
    duitest::RunUntil([] { return false; }, 1);
    TtsGuiTest::TearDown();
  }
  void Resize(int cx, int cy) {
    wnd->MoveWindow(0, 0, cx, cy);
    QCoreApplication::processEvents();
    ASSERT_EQ(wnd->GetHWND()->size(), QSize(cx, cy));
    wnd->GetPaintManager().UpdateLayout();
  }
  CControlUI* Find(const wchar_t* name) { return wnd->GetPaintManager().FindControl(name); }

  pagestest::FakeMainWndHost host;
  std::unique_ptr<MainWnd> wnd;
  CPageTextToAudio* page = nullptr;
};

TEST_F(MainWndSizes, EveryToolIsWholeAndClearOfItsNeighboursAtEverySize) {
  const struct {
    int cx, cy;
  } sizes[] = {{1000, 640}, {1000, 760}, {1180, 640}, {1180, 760}, {1090, 700}};
  for (const auto& size : sizes) {
    Resize(size.cx, size.cy);
    const std::string at = std::to_string(size.cx) + "x" + std::to_string(size.cy) + ": ";
    ASSERT_EQ(wnd->GetHWND()->width(), size.cx);
    ASSERT_EQ(wnd->GetHWND()->height(), size.cy);
    // The navigation shows every tool without scrolling.
    auto* tree = static_cast<CTreeViewUI*>(Find(L"tree_tool")->GetInterface(L"TreeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_FALSE(tree->GetVerticalScrollBar() && tree->GetVerticalScrollBar()->IsVisible()) << at;
    std::vector<CControlUI*> shown;
    Collect(wnd->GetPaintManager().GetRoot(), shown);
    std::vector<CControlUI*> tools;
    std::vector<CControlUI*> floats;
    for (CControlUI* c : shown) {
      if (IsTool(c)) tools.push_back(c);
      if (c->IsFloat() && c->GetInterface(L"Container")) floats.push_back(c);
      if ((IsTool(c) || HasText(c)) && Clipped(c)) ADD_FAILURE() << at << Describe(c) << " cut";
    }
    for (size_t i = 0; i < tools.size(); ++i) {
      for (size_t j = i + 1; j < tools.size(); ++j) {
        CControlUI* a = tools[i];
        CControlUI* b = tools[j];
        if (IsAncestor(a, b) || IsAncestor(b, a) || a->IsFloat() != b->IsFloat()) continue;
        if (Overlap(a->GetPos(), b->GetPos())) {
          ADD_FAILURE() << at << Describe(a) << " overlaps " << Describe(b);
        }
      }
    }
    // The guides (floats) cover no tool but their own parts.
    for (CControlUI* f : floats) {
      for (CControlUI* t : tools) {
        if (t == f || IsAncestor(f, t) || IsAncestor(t, f)) continue;
        if (Overlap(f->GetPos(), t->GetPos())) {
          ADD_FAILURE() << at << Describe(f) << " covers " << Describe(t);
        }
      }
    }
  }
  // The guides were on show all along.
  EXPECT_TRUE(Find(L"guide_go_try_listen")->IsVisible());
  EXPECT_TRUE(Find(L"guide_go_sel_anchor")->IsVisible());
}

// An advert under the navigation takes the room of two tools in the shortest window: the tools
// scroll, down to the last.
TEST_F(MainWndSizes, TheNavigationScrollsToItsLastToolWhenAnAdvertTakesRoom) {
  Find(L"ver_adv_menu")->SetVisible(true);
  Resize(1000, 640);
  auto* tree = static_cast<CTreeViewUI*>(Find(L"tree_tool")->GetInterface(L"TreeView"));
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(tree->GetVerticalScrollBar() && tree->GetVerticalScrollBar()->IsVisible());
  tree->SetScrollPos(SIZE{0, tree->GetScrollRange().cy});
  wnd->GetPaintManager().UpdateLayout();
  CControlUI* last = wnd->FindToolNode(9);
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(Inside(last->GetPos(), tree->GetPos())) << Describe(last) << " in " << Describe(tree);
}

// 导入文本文件, 任务列表, 专业配音, 输入文字: the bubble over the listen button comes back with
// its text and a close button that closes it.
TEST_F(MainWndSizes, TheListenGuideComesBackWholeAfterTheOtherModeAndAnotherTool) {
  Resize(1180, 760);
  CControlUI* guide = Find(L"guide_go_try_listen");
  ASSERT_TRUE(guide && guide->IsVisible());
  page->SelectInputTab(1);
  EXPECT_FALSE(guide->IsVisible());
  ASSERT_TRUE(wnd->SelectTool(5));
  ASSERT_TRUE(wnd->SelectTool(0));
  page->SelectInputTab(0);
  wnd->GetPaintManager().UpdateLayout();
  ASSERT_TRUE(guide->IsVisible());
  auto* box = static_cast<CContainerUI*>(guide->GetInterface(L"Container"));
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < box->GetCount(); ++i) {
    EXPECT_TRUE(box->GetItemAt(i)->IsVisible()) << Describe(box->GetItemAt(i));
  }
  CControlUI* close = Find(L"btn_close_go_try_listen");
  const RECT& r = close->GetPos();
  ASSERT_FALSE(r.IsEmpty());
  duitest::ClickControl(wnd->GetHWND(), close);
  EXPECT_FALSE(guide->IsVisible());
}

}  // namespace
