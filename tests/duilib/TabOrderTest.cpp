// Tab and shift+Tab through a window's fields and buttons, windowless and native alike.
#include <QLineEdit>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "duilib/UIButton.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UITabLayout.h"
#include "duilib/UITreeView.h"

using namespace DuiLib;
using duitest::TestWindow;

namespace {

// Hidden, disabled and mouse-deaf controls and plain labels are no stops; a multi-line editor
// that wants tabs keeps Tab for its text.
const wchar_t* kTabOrderXml =
    LR"(<Window size="400,300"><VerticalLayout name="page">
  <Edit name="first" height="26"/>
  <Button name="ok" height="26" text="OK"/>
  <Button name="hidden" height="26" visible="false"/>
  <Button name="off" height="26" enabled="false"/>
  <Button name="deaf" height="26" mouse="false"/>
  <Label name="label" height="26" text="label"/>
  <HorizontalLayout height="26">
    <Edit name="second"/>
    <Option name="choice" text="choice"/>
  </HorizontalLayout>
  <RichEdit name="notes" height="60" wanttab="true"/>
  <Button name="last" height="26" text="last"/>
</VerticalLayout></Window>)";

std::wstring FocusName(TestWindow& w) {
  CControlUI* focus = w.pm.GetFocus();
  return focus ? std::wstring(focus->GetName()) : L"(none)";
}

TEST(TabOrder, TabAndShiftTabGoThroughFieldsAndButtonsInReadingOrder) {
  TestWindow w(kTabOrderXml);
  ASSERT_TRUE(w.Open(400, 300));
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  w.Find<CControlUI>(L"first")->SetFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != w.GetHWND(); }));

  const std::vector<std::wstring> forward = {L"ok", L"second", L"choice", L"notes"};
  for (const std::wstring& name : forward) {
    duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
    EXPECT_EQ(FocusName(w), name);
  }
  // Keys follow the focus: the native field of an edit, the window for a button.
  auto* notes = w.Find<CRichEditUI>(L"notes");
  EXPECT_EQ(QApplication::focusWidget(), notes->GetTextEdit());
  // The multi-line editor types its tab and keeps the focus.
  duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(w), L"notes");
  EXPECT_EQ(notes->GetText(), L"\t");

  for (const wchar_t* name : {L"choice", L"second", L"ok", L"first"}) {
    duitest::KeyClick(w.GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusName(w), name);
  }
  EXPECT_EQ(QApplication::focusWidget(), w.GetHWND()->findChildren<QLineEdit*>().value(0));
  // Round from the first to the last and back.
  duitest::KeyClick(w.GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(w), L"last");
  EXPECT_EQ(QApplication::focusWidget(), w.GetHWND());
  EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
  EXPECT_EQ(FocusName(w), L"first");

  // A button that has the focus from the keyboard is pressed by Space, as by a click; a click
  // that takes the keys takes the frame away again, one on a label leaves both where they are.
  duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
  ASSERT_EQ(FocusName(w), L"ok");
  w.notes.clear();
  duitest::KeyClick(w.GetHWND(), Qt::Key_Space);
  ASSERT_EQ(w.notes.size(), 1u);
  EXPECT_EQ(w.notes[0].type, DUI_MSGTYPE_CLICK);
  EXPECT_EQ(w.notes[0].sender, L"ok");
  duitest::ClickControl(w.GetHWND(), w.Find<CControlUI>(L"label"));
  EXPECT_EQ(FocusName(w), L"ok");
  EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  duitest::ClickControl(w.GetHWND(), w.Find<CControlUI>(L"last"));
  EXPECT_EQ(FocusName(w), L"last");
  EXPECT_FALSE(w.pm.Navigator().IsCueShown());
  w.DestroyWindow();
}

// The window's code hands the keys to the field that has them while another window has the
// keyboard (a file dialog closing): once the window is active again its typing goes to the
// field, not to the window's own widget, where it would be lost.
TEST(TabOrder, AFieldHandedTheKeysWhileAnotherWindowIsActiveGetsThemBack) {
  TestWindow w(kTabOrderXml);
  ASSERT_TRUE(w.Open(400, 300));
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  auto* notes = w.Find<CRichEditUI>(L"notes");
  notes->SetFocus();
  ASSERT_EQ(QApplication::focusWidget(), notes->GetTextEdit());
  TestWindow other(kTabOrderXml);
  ASSERT_TRUE(other.Open(400, 300));
  other.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(other.GetHWND()));
  EXPECT_TRUE(w.pm.Navigator().HandKeysTo(notes, false));
  other.DestroyWindow();
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  EXPECT_EQ(QApplication::focusWidget(), notes->GetTextEdit());
  w.DestroyWindow();
}

// A modal box disables its owner while it is up. The owner's focus stays on the control that
// had it (no key moves it on, no frame appears), the keys go back to it once the box has gone,
// and nothing keeps the hovered look of the button that opened the box.
TEST(TabOrder, AModalBoxLeavesTheOwnersFocusAndTakesItsHover) {
  struct Case {
    const char* name;
    const wchar_t* focused;
  };
  for (const Case& c : {Case{"a clicked button", L"ok"}, Case{"a field", L"second"},
                        Case{"the multi-line editor", L"notes"}}) {
    SCOPED_TRACE(c.name);
    TestWindow w(kTabOrderXml);
    ASSERT_TRUE(w.Open(400, 300));
    w.GetHWND()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    CControlUI* focused = w.Find<CControlUI>(c.focused);
    duitest::ClickControl(w.GetHWND(), focused);
    ASSERT_EQ(FocusName(w), c.focused);
    QWidget* keys = QApplication::focusWidget();
    auto* ok = w.Find<CButtonUI>(L"ok");
    duitest::MoveTo(w.GetHWND(), duitest::CenterOf(ok).x(), duitest::CenterOf(ok).y());
    ASSERT_TRUE(ok->GetButtonState() & UISTATE_HOT);

    EnableWindow(w.GetHWND(), false);
    EXPECT_EQ(FocusName(w), c.focused);
    EXPECT_FALSE(w.pm.Navigator().IsCueShown());
    EXPECT_FALSE(ok->GetButtonState() & UISTATE_HOT);

    EnableWindow(w.GetHWND(), true);
    DuiLib::SetFocus(w.GetHWND());
    EXPECT_EQ(FocusName(w), c.focused);
    EXPECT_EQ(QApplication::focusWidget(), keys);
    EXPECT_FALSE(w.pm.Navigator().IsCueShown());
    w.DestroyWindow();
  }
}

// A multi-line field moves on with Tab like any other, with its text selected too; one that
// wants tabs types them, and ctrl+Tab and ctrl+shift+Tab move out of it.
TEST(TabOrder, MultiLineFieldsLetTabMoveOn) {
  struct Case {
    const char* name;
    const wchar_t* wantTab;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const wchar_t* focus;
    const wchar_t* text;
  };
  const Case cases[] = {
      {"Tab", L"false", Qt::Key_Tab, Qt::NoModifier, L"send", L"x"},
      {"shift+Tab", L"false", Qt::Key_Backtab, Qt::ShiftModifier, L"subject", L"x"},
      {"Tab where tabs are typed", L"true", Qt::Key_Tab, Qt::NoModifier, L"text", L"\t"},
      {"ctrl+Tab", L"true", Qt::Key_Tab, Qt::ControlModifier, L"send", L"x"},
      {"ctrl+shift+Tab", L"true", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
       L"subject", L"x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow w(std::wstring(LR"(<Window size="400,300"><VerticalLayout>
  <Edit name="subject" height="26"/>
  <RichEdit name="text" height="80" wanttab=")") +
                 c.wantTab +
                 LR"("/>
  <Button name="send" height="26" text="send"/>
</VerticalLayout></Window>)");
    ASSERT_TRUE(w.Open(400, 300));
    w.GetHWND()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    auto* text = w.Find<CRichEditUI>(L"text");
    duitest::ClickControl(w.GetHWND(), text);
    ASSERT_EQ(FocusName(w), L"text");
    duitest::KeyClick(w.GetHWND(), Qt::Key_X);
    text->SetSelAll();
    duitest::KeyClick(w.GetHWND(), c.key, c.mods);
    EXPECT_EQ(FocusName(w), c.focus);
    EXPECT_EQ(text->GetText(), c.text);
    w.DestroyWindow();
  }
}

// A picker's groups and cards: the list and the grid are one stop each, whatever buttons the
// cards hold; arrows move within them, Return and space activate the card the frame stands on.
TEST(TabOrder, GroupsAndCardsAreReachedByTabAndWalkedWithArrows) {
  std::wstring xml =
      LR"(<Window size="400,300"><HorizontalLayout>
  <Button name="close" width="30" height="26" text="x"/>
  <List name="groups" width="100" tabgroup="true">
    <ListContainerElement name="g0" height="26"/>
    <ListContainerElement name="g1" height="26"/>
    <ListContainerElement name="g2" height="26"/>
  </List>
  <TileLayout name="cards" itemsize="120,60" columns="2" tabgroup="true">)";
  for (int i = 0; i < 5; ++i) {
    const std::wstring n = std::to_wstring(i);
    xml += L"<HorizontalLayout name=\"c" + n + L"\"><Button name=\"use" + n +
           L"\" width=\"40\" height=\"20\" text=\"use\"/></HorizontalLayout>";
  }
  xml += L"</TileLayout></HorizontalLayout></Window>";
  TestWindow w(xml);
  ASSERT_TRUE(w.Open(400, 300));
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w.notes.clear();
    duitest::KeyClick(w.GetHWND(), k, mods);
    return FocusName(w);
  };
  const auto noted = [&](const wchar_t* type, const wchar_t* sender) {
    return std::any_of(w.notes.begin(), w.notes.end(),
                       [&](const auto& n) { return n.type == type && n.sender == sender; });
  };
  w.Find<CControlUI>(L"close")->SetFocus();

  // The list is entered on its first row, the grid on its first card; round to the start.
  EXPECT_EQ(key(Qt::Key_Tab), L"g0");
  EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  EXPECT_EQ(key(Qt::Key_Down), L"g1");
  EXPECT_TRUE(noted(DUI_MSGTYPE_ITEMSELECT, L"groups"));
  EXPECT_EQ(key(Qt::Key_Right), L"g1");
  EXPECT_EQ(key(Qt::Key_Tab), L"c0");
  EXPECT_EQ(key(Qt::Key_Right), L"c1");
  EXPECT_EQ(key(Qt::Key_Down), L"c3");
  EXPECT_EQ(key(Qt::Key_Down), L"c3");
  EXPECT_EQ(key(Qt::Key_Left), L"c2");
  EXPECT_EQ(key(Qt::Key_End), L"c4");
  EXPECT_EQ(key(Qt::Key_Up), L"c2");
  EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  key(Qt::Key_Return);
  EXPECT_TRUE(noted(DUI_MSGTYPE_ITEMACTIVATE, L"c2"));
  key(Qt::Key_Space);
  EXPECT_TRUE(noted(DUI_MSGTYPE_ITEMACTIVATE, L"c2"));
  EXPECT_FALSE(noted(DUI_MSGTYPE_CLICK, L"use2"));
  EXPECT_EQ(key(Qt::Key_Tab), L"close");
  // Back into the grid where the keys left it, and into the list on its selected row.
  EXPECT_EQ(key(Qt::Key_Backtab, Qt::ShiftModifier), L"c2");
  EXPECT_EQ(key(Qt::Key_Backtab, Qt::ShiftModifier), L"g1");
  w.DestroyWindow();
}

// A tab that goes away with the focus in it (a button that filled a list and showed it) hands
// the keys to what is shown in its place, or to the next stop after it; a tab switched from
// elsewhere leaves the focus where it is.
TEST(TabOrder, TheFocusOfAPageThatGoesMovesToThePageShown) {
  TestWindow w(
      LR"(<Window size="400,300"><VerticalLayout>
  <Button name="top" height="26" text="top"/>
  <TabLayout name="tabs" height="100">
    <VerticalLayout name="empty"><Button name="add" height="26" text="add"/></VerticalLayout>
    <VerticalLayout name="list"><Label height="26" text="row"/><Button name="play" height="26" text="play"/></VerticalLayout>
    <VerticalLayout name="blank"><Label height="26" text="nothing to press"/></VerticalLayout>
  </TabLayout>
  <Button name="start" height="26" text="start"/>
</VerticalLayout></Window>)");
  ASSERT_TRUE(w.Open(400, 300));
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  auto* tabs = w.Find<CTabLayoutUI>(L"tabs");
  w.Find<CControlUI>(L"add")->SetFocus();
  ASSERT_TRUE(tabs->SelectItem(1));
  EXPECT_EQ(FocusName(w), L"play");
  ASSERT_TRUE(tabs->SelectItem(2));
  EXPECT_EQ(FocusName(w), L"start");
  duitest::KeyClick(w.GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(w), L"top");
  ASSERT_TRUE(tabs->SelectItem(0));
  EXPECT_EQ(FocusName(w), L"top");
  w.DestroyWindow();
}

// The tree is one Tab stop, entered on its selected node. The arrows walk the shown nodes
// without choosing one and fold sideways; Return and space activate the focused node.
TEST(TabOrder, ATreeIsOneStopWalkedAndFoldedWithTheArrows) {
  TestWindow w{
      LR"(<Window size="300,400"><VerticalLayout>
  <Button name="before" height="26" text="before"/>
  <TreeView name="tree_tool" height="300">
    <TreeNode name="node_a" text="A"/>
    <TreeNode name="group" text="G">
      <TreeNode name="node_g1" text="G1"/>
      <TreeNode name="node_g2" text="G2"/>
    </TreeNode>
    <TreeNode name="node_b" text="B"/>
  </TreeView>
  <Button name="after" height="26" text="after"/>
</VerticalLayout></Window>)"};
  ASSERT_TRUE(w.Open(300, 400));
  w.GetHWND()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
  auto* tree = w.Find<CTreeViewUI>(L"tree_tool");
  auto* group = w.Find<CTreeNodeUI>(L"group");
  ASSERT_TRUE(tree->SelectItem(w.Find<CTreeNodeUI>(L"node_b")->GetIndex(), false, false));
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    duitest::KeyClick(w.GetHWND(), k, mods);
    return FocusName(w);
  };
  w.Find<CControlUI>(L"before")->SetFocus();
  const struct {
    Qt::Key key;
    const wchar_t* focus;
    bool expanded;  // the group's state after the key
  } steps[] = {
      // Entered on the selected node; moving is not choosing.
      {Qt::Key_Tab, L"node_b", true},
      {Qt::Key_Up, L"node_g2", true},
      {Qt::Key_Up, L"node_g1", true},
      {Qt::Key_Up, L"group", true},
      {Qt::Key_Up, L"node_a", true},
      {Qt::Key_Up, L"node_a", true},
      {Qt::Key_End, L"node_b", true},
      {Qt::Key_Home, L"node_a", true},
      // Left folds the group, the folded rows are passed over, Right unfolds and then goes in;
      // Left from a child goes up to its parent.
      {Qt::Key_Down, L"group", true},
      {Qt::Key_Left, L"group", false},
      {Qt::Key_Down, L"node_b", false},
      {Qt::Key_Up, L"group", false},
      {Qt::Key_Right, L"group", true},
      {Qt::Key_Right, L"node_g1", true},
      {Qt::Key_Right, L"node_g1", true},
      {Qt::Key_Left, L"group", true},
      {Qt::Key_Down, L"node_g1", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(QString::fromWCharArray(step.focus).toStdString());
    EXPECT_EQ(key(step.key), step.focus);
    EXPECT_EQ(group->IsExpanded(), step.expanded);
    // The arrow shows the group's state.
    EXPECT_EQ(group->GetFolderButton()->IsSelected(), !step.expanded);
    EXPECT_TRUE(w.pm.Navigator().IsCueShown());
  }
  EXPECT_TRUE(w.Find<CTreeNodeUI>(L"node_b")->IsSelected());
  for (const auto& n : w.notes) EXPECT_NE(n.type, DUI_MSGTYPE_ITEMSELECT) << n.sender;

  key(Qt::Key_Return);
  key(Qt::Key_Space);
  int activated = 0;
  for (const auto& n : w.notes)
    activated += n.type == DUI_MSGTYPE_ITEMACTIVATE && n.sender == L"node_g1";
  EXPECT_EQ(activated, 2);
  // One stop: Tab leaves the tree for the next button, shift+Tab comes back on the selected node.
  EXPECT_EQ(key(Qt::Key_Tab), L"after");
  EXPECT_EQ(key(Qt::Key_Backtab, Qt::ShiftModifier), L"node_b");
  EXPECT_EQ(key(Qt::Key_Backtab, Qt::ShiftModifier), L"before");
  w.DestroyWindow();
}

}  // namespace

namespace {

// Relative luminance and contrast ratio as the web content guidelines define them.
double Luminance(QRgb c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The focus frame stands out (3:1, the guidelines' least for a focus indicator) from every fill
// the skin gives its buttons, plain, under the pointer and pressed: the blue primary buttons,
// the white and grey ones, the red of a close button under the pointer. Measured on the painted
// pixels across the frame.
TEST(TabOrder, TheFocusFrameStandsOutOnEveryButtonColourOfTheSkin) {
  const QRgb fills[] = {0xFF2D7FF9, 0xFF4A92FA, 0xFF4A91FA, 0xFF1F6AD8, 0xFF1F6FE5,
                        0xFFFFFFFF, 0xFFF5F6F8, 0xFFF7F8FA, 0xFFEEF0F3, 0xFFE3E5EA,
                        0xFFD5D9E0, 0xFFE8F1FE, 0xFFD6E6FD, 0xFFD9E8FD, 0xFFC9DEFC,
                        0xFFEAF7F0, 0xFFFFE9E8, 0xFFFF5F57, 0xFFE0443E};
  for (const QRgb fill : fills) {
    const QString hex = QString::number(fill, 16).toUpper();
    const std::wstring xml = LR"(<Window size="200,80"><VerticalLayout bkcolor="#)" +
                             hex.toStdWString() + LR"("><Button name="b" height="40" bkcolor="#)" +
                             hex.toStdWString() + LR"(" text=" "/></VerticalLayout></Window>)";
    TestWindow w(xml);
    ASSERT_TRUE(w.Open(200, 80));
    // The frame is drawn on the window that has the keys.
    QApplication::setActiveWindow(w.GetHWND());
    ASSERT_TRUE(w.pm.Navigator().NextTabStop(true));
    ASSERT_TRUE(w.pm.Navigator().IsCueShown());
    const QImage shot = w.GetHWND()->grab().toImage();
    // Across the frame's left side, half way down the button.
    double best = 0;
    for (int x = 0; x < 8; ++x) best = std::max(best, Contrast(shot.pixel(x, 20), fill));
    EXPECT_GE(best, 3.0) << "#" << hex.toStdString();
    std::printf("focus frame on #%s: outer ring %.2f:1, inner ring %.2f:1, painted best %.2f:1\n",
                hex.toStdString().c_str(), Contrast(CPaintManagerUI::kFocusCueOuterColor, fill),
                Contrast(CPaintManagerUI::kFocusCueInnerColor, fill), best);
  }
}

// A dialog over a window takes the keys and the frame: a frame left on the window below would
// show two focused controls at once. It comes back with the keys.
TEST(TabOrder, TheFrameStaysWithTheWindowThatHasTheKeys) {
  const std::wstring xml =
      LR"(<Window size="200,80"><VerticalLayout bkcolor="#FF2D7FF9"><Button name="b" height="40" )"
      LR"(bkcolor="#FF2D7FF9" text=" "/></VerticalLayout></Window>)";
  TestWindow below(xml);
  ASSERT_TRUE(below.Open(200, 80));
  QApplication::setActiveWindow(below.GetHWND());
  ASSERT_TRUE(below.pm.Navigator().NextTabStop(true));
  const auto framed = [&] { return below.GetHWND()->grab().toImage().pixel(1, 20) != 0xFF2D7FF9; };
  EXPECT_TRUE(framed());
  TestWindow dialog(xml);
  ASSERT_TRUE(dialog.Open(200, 80));
  QApplication::setActiveWindow(dialog.GetHWND());
  EXPECT_FALSE(framed());
  QApplication::setActiveWindow(below.GetHWND());
  EXPECT_TRUE(framed());
}

// The frame stands around a control, never on it: a text button without padding (the login's
// 验证码登录 and 密码登录) reaches its edges with its first and last characters, and a ring drawn
// inside would cross them. The control's pixels are the same framed or not; the ring is painted
// just outside it.
TEST(TabOrder, TheFrameStaysOutsideTheControlsText) {
  const wchar_t* kinds[] = {
      LR"(<Option name="c" group="kind" text="验证码登录" width="90" height="30" align="left" textcolor="#FF737374"/>)",
      LR"(<Button name="c" text="密码登录" width="70" height="30" align="left" textcolor="#FF171718"/>)",
      LR"(<Button name="c" text="确定" width="80" height="36" bkcolor="#FF2D7FF9" textcolor="#FFFFFFFF"/>)",
      LR"(<CheckBox name="c" text="不再提醒" width="96" height="36" textcolor="#FF737374"/>)"};
  for (const wchar_t* kind : kinds) {
    const std::wstring xml =
        std::wstring(
            LR"(<Window size="200,80"><VerticalLayout bkcolor="#FFFFFFFF" inset="20,20,0,0">)") +
        kind + L"</VerticalLayout></Window>";
    TestWindow w(xml);
    ASSERT_TRUE(w.Open(200, 80));
    QApplication::setActiveWindow(w.GetHWND());
    w.pm.UpdateLayout();
    const QImage plain = w.GetHWND()->grab().toImage();
    ASSERT_TRUE(w.pm.Navigator().NextTabStop(true));
    ASSERT_TRUE(w.pm.Navigator().IsCueShown());
    const QImage framed = w.GetHWND()->grab().toImage();
    const RECT rc = w.pm.GetFocus()->GetPos();
    // The rings' rounded corners may smooth the control's outermost corner pixel; no caption
    // stands there.
    int changedInside = 0;
    for (long y = rc.top + 1; y < rc.bottom - 1; ++y) {
      for (long x = rc.left + 1; x < rc.right - 1; ++x) {
        changedInside += plain.pixel(x, y) != framed.pixel(x, y);
      }
    }
    EXPECT_EQ(changedInside, 0) << QString::fromWCharArray(kind).toStdString();
    // The dark ring just outside the left edge, half way down.
    const QRgb ring = framed.pixel(rc.left - 3, (rc.top + rc.bottom) / 2);
    EXPECT_LT(Contrast(ring, 0xFF0B1F40), 1.5) << QString::fromWCharArray(kind).toStdString();
  }
}
