#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "duilib/UIHorizontalLayout.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIVerticalLayout.h"

using namespace DuiLib;

namespace {

CControlUI* Child(CContainerUI& parent, const wchar_t* attrs) {
  auto* c = new CControlUI;
  c->ApplyAttributeList(attrs);
  parent.Add(c);
  return c;
}

TEST(Layout, VerticalSharesTheRestAfterFixedPaddingAndInset) {
  CVerticalLayoutUI v;
  v.ApplyAttributeList(L"inset=\"10,20,10,20\" childpadding=\"5\"");
  CControlUI* fixed = Child(v, L"height=\"50\" padding=\"4,0,6,0\"");
  CControlUI* a = Child(v, L"");
  CControlUI* b = Child(v, L"width=\"30\"");
  CControlUI* hidden = Child(v, L"height=\"1000\" visible=\"false\"");
  v.SetPos({0, 0, 200, 300});
  // Content 180 x 260; fixed 50 and two gaps of 5 leave 200 for two shared children.
  EXPECT_EQ(fixed->GetPos(), (RECT{14, 20, 184, 70}));
  EXPECT_EQ(a->GetPos(), (RECT{10, 75, 190, 175}));
  EXPECT_EQ(b->GetPos(), (RECT{10, 180, 40, 280}));
  EXPECT_TRUE(hidden->GetPos().IsEmpty());
}

TEST(Layout, HorizontalGivesTheRoundingRemainderToTheLastSharedChild) {
  CHorizontalLayoutUI h;
  CControlUI* a = Child(h, L"");
  CControlUI* b = Child(h, L"");
  CControlUI* fixed = Child(h, L"width=\"11\" height=\"8\"");
  h.SetPos({0, 0, 100, 40});
  EXPECT_EQ(a->GetPos(), (RECT{0, 0, 44, 40}));
  EXPECT_EQ(b->GetPos(), (RECT{44, 0, 89, 40}));
  EXPECT_EQ(fixed->GetPos(), (RECT{89, 0, 100, 8}));
}

TEST(Layout, FloatChildrenSitAtTheirPosAndTakeNoShare) {
  CVerticalLayoutUI v;
  CControlUI* f = Child(v, L"float=\"true\" pos=\"164,14,180,30\"");
  CControlUI* rest = Child(v, L"");
  v.SetPos({100, 50, 400, 250});
  EXPECT_EQ(f->GetPos(), (RECT{264, 64, 280, 80}));
  EXPECT_EQ(rest->GetPos(), (RECT{100, 50, 400, 250}));
}

// Code places a float child (a panel beside a button, an advert over the window) with SetPos;
// the layouts that follow keep that place relative to the parent instead of putting the
// skin's "pos" back.
TEST(Layout, AFloatPlacedByCodeKeepsItsPlaceAcrossLayouts) {
  const struct {
    const wchar_t* attrs;
    RECT afterGrowing;  // the parent grows by 300 x 300 from its top left corner
  } cases[] = {
      {L"float=\"true\" pos=\"0,0,10,10\"", {150, 80, 290, 240}},
      // Placed from the parent's centre, which moves by half the growth.
      {L"float=\"0.5,0.5,0.5,0.5\" pos=\"-5,-5,5,5\"", {300, 230, 440, 390}},
  };
  for (const auto& c : cases) {
    CVerticalLayoutUI v;
    CControlUI* f = Child(v, c.attrs);
    Child(v, L"");
    v.SetPos({100, 50, 400, 250});
    f->SetPos({150, 80, 290, 240});
    v.NeedUpdate();
    v.SetPos({100, 50, 400, 250});
    EXPECT_EQ(f->GetPos(), (RECT{150, 80, 290, 240})) << c.attrs;
    v.SetPos({100, 50, 700, 550});
    EXPECT_EQ(f->GetPos(), c.afterGrowing) << c.attrs;
    EXPECT_EQ(f->GetFixedWidth(), 140) << c.attrs;
    EXPECT_EQ(f->GetFixedHeight(), 160) << c.attrs;
  }
}

// What sits beside a control (a hint bubble pointing at a button) follows it when it moves,
// also when its size stays.
TEST(Layout, AMoveWithoutAChangeOfSizeIsToldToPositionListeners) {
  CHorizontalLayoutUI h;
  CControlUI* before = Child(h, L"width=\"100\"");
  CControlUI* button = Child(h, L"width=\"80\" height=\"30\"");
  int sized = 0;
  std::vector<RECT> moves;
  button->OnSize += [&](void*) {
    ++sized;
    return true;
  };
  button->OnPosChanged += [&](void* p) {
    moves.push_back(static_cast<CControlUI*>(p)->GetPos());
    return true;
  };
  h.SetPos({0, 0, 400, 40});
  before->SetFixedWidth(250);
  h.SetPos({0, 0, 400, 40});
  h.SetPos({0, 0, 400, 40});  // nothing changes: nobody is told
  EXPECT_EQ(sized, 1);
  EXPECT_EQ(moves, (std::vector<RECT>{{100, 0, 180, 30}, {250, 0, 330, 30}}));
}

TEST(Layout, MinAndMaxBoundSharedSizes) {
  CHorizontalLayoutUI h;
  CControlUI* capped = Child(h, L"maxwidth=\"30\"");
  CControlUI* other = Child(h, L"minwidth=\"80\"");
  h.SetPos({0, 0, 100, 10});
  EXPECT_EQ(capped->GetWidth(), 30);
  EXPECT_EQ(other->GetWidth(), 80);
}

TEST(Layout, TabShowsOnlyTheSelectedPage) {
  CTabLayoutUI tab;
  CControlUI* p0 = Child(tab, L"");
  CControlUI* p1 = Child(tab, L"");
  EXPECT_EQ(tab.GetCurSel(), 0);
  EXPECT_TRUE(tab.SelectItem(1));
  tab.SetPos({0, 0, 50, 50});
  EXPECT_FALSE(p0->IsVisible());
  EXPECT_TRUE(p1->IsVisible());
  EXPECT_EQ(p1->GetPos(), (RECT{0, 0, 50, 50}));
  EXPECT_FALSE(tab.SelectItem(2));
  EXPECT_EQ(tab.GetCurSel(), 1);
}

// A guide bubble kept out of one input mode (SetSearcherVisible) while its page is hidden and
// shown again by another tool: let back in, it shows its text and close button, not an empty
// bar.
TEST(Layout, AContainerLetBackInAfterItsPageWasHiddenShowsItsChildren) {
  CTabLayoutUI tab;
  auto* page = new CVerticalLayoutUI;
  tab.Add(page);
  Child(tab, L"");
  auto* guide = new CHorizontalLayoutUI;
  page->Add(guide);
  CControlUI* text = Child(*guide, L"");
  CControlUI* close = Child(*guide, L"width=\"22\"");
  const struct {
    const char* step;
    std::function<void()> act;
    bool shown;
  } steps[] = {
      {"the other input mode", [&] { guide->SetSearcherVisible(false); }, false},
      {"another tool", [&] { tab.SelectItem(1); }, false},
      {"back to the page", [&] { tab.SelectItem(0); }, false},
      {"the first input mode", [&] { guide->SetSearcherVisible(true); }, true},
      {"once more the other mode", [&] { guide->SetSearcherVisible(false); }, false},
      {"and back", [&] { guide->SetSearcherVisible(true); }, true},
  };
  for (const auto& s : steps) {
    s.act();
    EXPECT_EQ(guide->IsVisible(), s.shown) << s.step;
    EXPECT_EQ(text->IsVisible(), s.shown) << s.step;
    EXPECT_EQ(close->IsVisible(), s.shown) << s.step;
  }
}

TEST(Layout, TallContentShowsTheScrollBarAndScrollsChildren) {
  CVerticalLayoutUI v;
  v.EnableScrollBar(true);
  std::vector<CControlUI*> rows;
  for (int i = 0; i < 10; ++i) rows.push_back(Child(v, L"height=\"30\""));
  v.SetPos({0, 0, 100, 100});
  ASSERT_TRUE(v.GetVerticalScrollBar()->IsVisible());
  const int bar = v.GetVerticalScrollBar()->GetFixedWidth();
  EXPECT_EQ(rows[0]->GetPos(), (RECT{0, 0, 100 - bar, 30}));
  EXPECT_EQ(v.GetScrollRange().cy, 200);
  v.SetScrollPos({0, 45});
  EXPECT_EQ(rows[2]->GetPos().top, 60 - 45);
  v.SetScrollPos({0, 10000});
  EXPECT_EQ(v.GetScrollPos().cy, 200);
  EXPECT_EQ(rows[9]->GetPos().bottom, 100);
  // A relayout keeps the scroll position.
  v.SetPos({0, 0, 100, 100});
  EXPECT_EQ(rows[9]->GetPos().bottom, 100);
}

}  // namespace
