#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "duilib/UICombo.h"
#include "duilib/UIEdit.h"
#include "duilib/UIList.h"
#include "duilib/UISlider.h"
#include "duilib/UITipLabel.h"
#include "support/ClientSkins.h"

using namespace DuiLib;
using duitest::TestWindow;

namespace {

// The blank pixels between two rectangles, 0 where they touch or overlap.
int GapBetween(const QRect& a, const QRect& b) {
  const int dx = std::max({0, a.left() - b.right() - 1, b.left() - a.right() - 1});
  const int dy = std::max({0, a.top() - b.bottom() - 1, b.top() - a.bottom() - 1});
  return std::max(dx, dy);
}

QRect OnScreen(HWND hwnd, CControlUI* c) {
  const RECT& rc = c->GetPos();
  return QRect(hwnd->mapToGlobal(QPoint(rc.left, rc.top)), QSize(rc.Width(), rc.Height()));
}

// A tip stands where it hides nothing: under what it is about where that is free (the eye is
// there already), else beside it, else above it; pushed in by the screen's edge; where every
// place hides something, the one that hides least.
TEST(TipPlace, ATipStandsWhereItHidesNothing) {
  const QRect room(0, 0, 800, 600);
  const QRect field(200, 100, 44, 24);
  const QSize tip(90, 22);
  struct Case {
    const char* what;
    QRect about;
    std::vector<QRect> shown;
    QPoint at;
    std::vector<QRect> captions = {};
    std::vector<QRect> ownersValues = {};
  } cases[] = {
      {"nothing around: under it, from its left edge", field, {}, {200, 130}},
      {"something under it to the right: under it, up to its right edge",
       field,
       {{244, 132, 60, 24}},
       {244 - 90, 130}},
      {"a field under it: beside it, to the right", field, {{200, 132, 44, 24}}, {250, 100}},
      {"under and right taken: to the left",
       field,
       {{200, 132, 44, 24}, {250, 100, 100, 24}},
       {200 - 6 - 90, 100}},
      {"taken all round but above",
       field,
       {{150, 132, 200, 24}, {250, 100, 100, 24}, {50, 100, 140, 24}},
       {200, 100 - 6 - 22}},
      {"at the screen's bottom: pushed in, under it would hide the field",
       QRect(200, 570, 44, 24),
       {{250, 570, 100, 24}, {50, 570, 140, 24}},
       {200, 570 - 6 - 22}},
      {"at the screen's right edge: to the right is off it",
       QRect(756, 100, 44, 24),
       {{756, 132, 44, 24}},
       {756 - 6 - 90, 100}},
      {"every place hides something: the least",
       field,
       {{150, 132, 200, 24}, {250, 100, 100, 24}, {50, 100, 140, 24}, {200, 72, 10, 4}},
       {200, 72}},
      {"values all round, a caption to the left: over the caption rather than a value",
       field,
       {{150, 132, 200, 24}, {250, 100, 100, 24}, {200, 60, 100, 24}},
       {200 - 6 - 90, 100},
       {{100, 100, 60, 24}}},
      {"a caption under it, the rest free: beside it", field, {}, {250, 100}, {{200, 132, 44, 24}}},
      {"a picker's choices under and left of it, its title above, the page it stands over all "
       "round: over the page rather than a choice or the title",
       field,
       {{150, 132, 200, 24}, {50, 100, 140, 24}},
       {250, 100},
       {{150, 68, 200, 24}},
       {{0, 0, 800, 600}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TipPlace(c.about, tip, TShown{c.shown, c.captions, c.ownersValues, {}}, room), c.at);
  }
}

void TypeInto(QWidget* native, QChar ch) {
  QKeyEvent key(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
  QApplication::sendEvent(native, &key);
}

const wchar_t* kSpeechPanel =
    LR"(<HorizontalLayout>
  <VerticalLayout width="300" inset="16,12,16,14" childpadding="8">
    <HorizontalLayout height="24" childpadding="8">
      <Label name="l1" text="音量" width="36"/>
      <Slider name="s1" min="1" max="10" value="5" height="14" padding="0,5,0,0"/>
      <Edit name="e1" numberonly="true" width="44" height="24" maxchar="3" text="5"/>
    </HorizontalLayout>
    <HorizontalLayout height="24" childpadding="8">
      <Label name="l2" text="语速" width="36"/>
      <Slider name="s2" min="1" max="20" value="10" height="14" padding="0,5,0,0"/>
      <Edit name="field" numberonly="true" width="44" height="24" maxchar="3" text="10"/>
    </HorizontalLayout>
    <HorizontalLayout height="24" childpadding="8">
      <Label name="l3" text="语调" width="36"/>
      <Slider name="s3" min="1" max="10" value="5" height="14" padding="0,5,0,0"/>
      <Edit name="e3" numberonly="true" width="44" height="24" maxchar="3" text="5"/>
    </HorizontalLayout>
  </VerticalLayout>
  <Control/>
</HorizontalLayout>)";

// What a control shows, on the screen: a slider shows its value by its thumb.
QRect ValueOnScreen(HWND hwnd, CControlUI* c) {
  if (auto* slider = static_cast<CSliderUI*>(c->GetInterface(L"Slider"))) {
    const RECT thumb = slider->GetThumbRect();
    return QRect(hwnd->mapToGlobal(QPoint(thumb.left, thumb.top)),
                 QSize(thumb.Width(), thumb.Height()));
  }
  return OnScreen(hwnd, c);
}

// A number field that refuses a key says so by its side, and the tip hides no other control's
// value: not the field under it (the speech page's 语速 over 语调), not a label or a slider's
// thumb beside it; nor the number it speaks of.
TEST(TipPlace, ANumberTipHidesNoOtherControl) {
  // The tip's words come from the client's skin.
  testing_support::UseClientSkins();
  struct Case {
    const char* what;
    const wchar_t* xml;
    int width;
    bool atScreensRight;  // the window's right edge on the screen's: nothing beside it
  } cases[] = {
      {"the speech panel's rows, blank beside the panel", kSpeechPanel, 440, false},
      {"the speech panel's rows at the screen's right edge", kSpeechPanel, 300, true},
      {"a column of fields with their units on the right, blank on the left",
       LR"(<HorizontalLayout inset="10,10,10,10">
  <Control/>
  <VerticalLayout width="60" childpadding="6">
    <Edit name="e1" numberonly="true" height="24" text="1"/>
    <Edit name="field" numberonly="true" height="24" text="2"/>
    <Edit name="e3" numberonly="true" height="24" text="3"/>
  </VerticalLayout>
  <VerticalLayout width="150" childpadding="6">
    <Label name="u1" text="秒（配音延迟）" height="24"/>
    <Label name="u2" text="秒（音乐延迟）" height="24"/>
    <Label name="u3" text="秒（片头）" height="24"/>
  </VerticalLayout>
</HorizontalLayout>)",
       400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWindow w(c.xml);
    ASSERT_TRUE(w.Open(c.width, 160));
    if (c.atScreensRight) {
      const QRect screen = w.GetHWND()->screen()->availableGeometry();
      w.GetHWND()->move(screen.right() + 1 - c.width, screen.top() + 100);
    }
    QApplication::setActiveWindow(w.GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.GetHWND()));
    auto* field = w.Find<CEditUI>(L"field");
    ASSERT_TRUE(field);
    w.pm.SetFocus(field);
    QLineEdit* native = nullptr;
    for (QLineEdit* line : w.GetHWND()->findChildren<QLineEdit*>()) {
      const RECT& rc = field->GetPos();
      if (QRect(rc.left, rc.top, rc.Width(), rc.Height()).contains(line->geometry().center()))
        native = line;
    }
    ASSERT_TRUE(native) << "the field's own line edit";
    native->setFocus();
    TypeInto(native, 'a');
    auto* tip = w.GetHWND()->findChild<QLabel*>(QStringLiteral("number_tip"));
    ASSERT_TRUE(tip && tip->isVisible());
    const QRect at = tip->geometry();
    const QRect own = OnScreen(w.GetHWND(), field);
    EXPECT_FALSE(at.intersects(own)) << "the tip hides the number it speaks of";
    EXPECT_LE(GapBetween(at, own), 8) << "the tip stands by the field";
    for (const wchar_t* name :
         {L"l1", L"s1", L"e1", L"l2", L"s2", L"l3", L"s3", L"e3", L"u1", L"u2", L"u3"}) {
      if (CControlUI* other = w.Find<CControlUI>(name)) {
        EXPECT_FALSE(at.intersects(ValueOnScreen(w.GetHWND(), other)))
            << "the tip hides " << QString::fromWCharArray(name).toStdString();
      }
    }
    w.DestroyWindow();
  }
}

// The tip of the row the keys walk to in an open drop-down (the subtitle font list's names)
// stands beside the row and hides none of the others, nor what the window under the list
// shows beside it: a tip over the next row makes it read wrong.
TEST(TipPlace, ADropDownRowsTipHidesNoOtherRow) {
  TestWindow w(
      LR"(<Window size="400,300">
  <VerticalLayout inset="20,20,20,20">
    <Label name="size" text="字号 12" float="true" pos="186,56,300,140"/>
    <Combo name="combo_font_name" height="30" width="160" dropboxsize="0,260">
      <ListLabelElement text="宋体" tooltip="宋体" height="26"/>
      <ListLabelElement text="思源黑体-细" tooltip="思源黑体-细" height="26"/>
      <ListLabelElement text="思源黑体-粗" tooltip="思源黑体-粗" height="26"/>
      <ListLabelElement text="站酷快乐体" tooltip="站酷快乐体" height="26"/>
    </Combo>
    <Control/>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(w.Open(400, 300));
  w.GetHWND()->move(200, 100);
  QApplication::setActiveWindow(w.GetHWND());
  auto* combo = w.Find<CComboUI>(L"combo_font_name");
  const QRect besideTheList = OnScreen(w.GetHWND(), w.Find<CControlUI>(L"size"));
  ASSERT_TRUE(combo);
  combo->SelectItem(0, false, false);
  w.pm.SetFocus(combo);
  duitest::KeyClick(w.GetHWND(), Qt::Key_Space);
  HWND drop = combo->GetDropWindow();
  ASSERT_TRUE(drop);
  for (int walked = 1; walked <= 2; ++walked) {
    SCOPED_TRACE(walked);
    duitest::KeyClick(drop, Qt::Key_Down);
    auto* tip = drop->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
    ASSERT_TRUE(tip && tip->isVisible());
    EXPECT_EQ(tip->text().toStdWString(), std::wstring(combo->GetItemAt(walked)->GetText()));
    const QRect at = tip->geometry();
    const QRect framed = OnScreen(drop, combo->GetItemAt(walked));
    EXPECT_LE(GapBetween(at, framed), 8) << "the tip stands by its row";
    for (int i = 0; i < combo->GetCount(); ++i) {
      EXPECT_FALSE(at.intersects(OnScreen(drop, combo->GetItemAt(i)))) << "the tip hides row " << i;
    }
    EXPECT_FALSE(at.intersects(besideTheList)) << "the tip hides the window's label";
  }
  duitest::KeyClick(drop, Qt::Key_Escape);
  ASSERT_TRUE(duitest::RunUntil([&] { return !combo->IsDropped(); }));
  w.DestroyWindow();
}

// A picker over the window that opened it, as the effect picker stands over the speech page:
// the tip of its first card hides none of its group rows (each row reads as one, its name and
// badge together) and no other card (whose bars show no text but are read with it), and what
// the page shows under the picker is hidden already, so a place over it hides nothing more.
TEST(TipPlace, APickersTipHidesNoGroupRowAndCountsNothingUnderThePicker) {
  TestWindow page(
      LR"(<Window size="600,500">
  <VerticalLayout>
    <Button name="page_text" text="一段很长的正文，铺满整个页面" height="500"/>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(page.Open(600, 500));
  page.GetHWND()->move(100, 50);
  TestWindow picker(
      LR"(<Window size="480,360">
  <VerticalLayout bkcolor="#FFFFFFFF">
    <Label name="title" text="选择音效" height="52"/>
    <HorizontalLayout>
      <List name="list_group" width="100">
        <ListContainerElement height="42"><Label text="本地音效"/></ListContainerElement>
        <ListContainerElement height="42"><Label text="中文"/><Control float="true" pos="60,0,80,20" bkimage="new.png"/></ListContainerElement>
        <ListContainerElement height="42"><Label text="综艺"/></ListContainerElement>
      </List>
      <TileLayout name="tiles" tabgroup="true" itemsize="120,100" childpadding="12" inset="16,16,16,16">
        <VerticalLayout name="tile_1" tooltip="按 P 试听，回车或空格选用" inset="12,12,12,12">
          <Label text="掌声" height="20"/>
          <Control height="40" bkcolor="#FF2D7FF9"/>
        </VerticalLayout>
        <VerticalLayout name="tile_2" tooltip="按 P 试听，回车或空格选用" inset="12,12,12,12">
          <Label text="欢呼" height="20"/>
          <Control height="40" bkcolor="#FF2D7FF9"/>
        </VerticalLayout>
        <VerticalLayout name="tile_3" tooltip="按 P 试听，回车或空格选用" inset="12,12,12,12">
          <Label text="笑声" height="20"/>
          <Control height="40" bkcolor="#FF2D7FF9"/>
        </VerticalLayout>
        <VerticalLayout name="tile_4" tooltip="按 P 试听，回车或空格选用" inset="12,12,12,12">
          <Label text="鼓点" height="20"/>
          <Control height="40" bkcolor="#FF2D7FF9"/>
        </VerticalLayout>
      </TileLayout>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)");
  ASSERT_TRUE(picker.Create(page.GetHWND(), L"picker", WS_POPUP, 0, 100, 80, 480, 360));
  picker.ShowWindow(true, false);
  picker.GetHWND()->setGeometry(100, 80, 480, 360);
  picker.pm.UpdateLayout();
  QApplication::setActiveWindow(picker.GetHWND());
  ASSERT_TRUE(QTest::qWaitForWindowActive(picker.GetHWND()));
  CControlUI* card = picker.Find<CControlUI>(L"tile_1");
  ASSERT_TRUE(card);
  picker.pm.Navigator().HandKeysTo(card, true);
  auto* tip = picker.GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
  ASSERT_TRUE(tip && tip->isVisible());
  const QRect at = tip->geometry();
  const QRect own = OnScreen(picker.GetHWND(), card);
  EXPECT_FALSE(at.intersects(own)) << "the tip hides its card";
  EXPECT_LE(GapBetween(at, own), 8) << "the tip stands by its card";
  auto* list = picker.Find<CListUI>(L"list_group");
  ASSERT_TRUE(list && list->GetCount() == 3);
  for (int i = 0; i < list->GetCount(); ++i) {
    EXPECT_FALSE(at.intersects(OnScreen(picker.GetHWND(), list->GetItemAt(i))))
        << "the tip hides group row " << i;
  }
  for (const wchar_t* name : {L"tile_2", L"tile_3", L"tile_4"}) {
    EXPECT_FALSE(at.intersects(OnScreen(picker.GetHWND(), picker.Find<CControlUI>(name))))
        << "the tip hides the card " << QString::fromWCharArray(name).toStdString();
  }
  picker.DestroyWindow();
  page.DestroyWindow();
}

// The keyboard's tip says which keys work for as long as a pointer's tip stays, counted from
// when the person can read it. A picker given its keys as it shows, before the window manager
// has made it the active window, shows the tip only then, with its whole time; a moment's loss
// of the keys (a window manager handing the activation round as a window opens) brings it back
// with its whole time, and only its own time ends it. Tab from the groups to a card shows the
// card's, also after the tip of that card has run out once.
TEST(TipPlace, AKeyboardTipStaysItsWholeTimeOnceItsWindowHasTheKeys) {
  TestWindow page(
      LR"(<Window size="600,500"><VerticalLayout><Button name="page_text" text="正文" height="500"/></VerticalLayout></Window>)");
  ASSERT_TRUE(page.Open(600, 500));
  TestWindow picker(
      LR"(<Window size="400,300">
  <HorizontalLayout bkcolor="#FFFFFFFF">
    <List name="list_group" tabgroup="true" width="100">
      <ListContainerElement height="42"><Label text="本地音效"/></ListContainerElement>
      <ListContainerElement height="42"><Label text="综艺"/></ListContainerElement>
    </List>
    <TileLayout name="tiles" tabgroup="true" itemsize="120,100" childpadding="12" inset="16,16,16,16">
      <VerticalLayout name="tile_1" tooltip="按 P 试听，回车或空格选用"><Label text="掌声" height="20"/></VerticalLayout>
      <VerticalLayout name="tile_2" tooltip="按 P 试听，回车或空格选用"><Label text="欢呼" height="20"/></VerticalLayout>
    </TileLayout>
  </HorizontalLayout>
</Window>)");
  ASSERT_TRUE(picker.Create(page.GetHWND(), L"picker", WS_POPUP, 0, 100, 80, 400, 300));
  picker.ShowWindow(true, false);
  picker.pm.UpdateLayout();
  // The activation as the window system hands it, each change over before the next.
  const auto activate = [](HWND w) {
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(w);
    QCoreApplication::processEvents();
    return w->isActiveWindow();
  };
  ASSERT_TRUE(activate(page.GetHWND()));
  CControlUI* card = picker.Find<CControlUI>(L"tile_1");
  ASSERT_TRUE(card);
  picker.pm.Navigator().HandKeysTo(card, true);
  auto* tip = picker.GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
  EXPECT_FALSE(tip && tip->isVisible()) << "its time runs before anyone can read it";
  const auto shownWholeTime = [&](const char* when) {
    SCOPED_TRACE(when);
    tip = picker.GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
    ASSERT_TRUE(tip && tip->isVisible());
    auto* time = tip->findChild<QTimer*>();
    ASSERT_TRUE(time && time->isActive());
    EXPECT_GT(time->remainingTime(), time->interval() - 1000);
  };
  ASSERT_TRUE(activate(picker.GetHWND()));
  shownWholeTime("the picker active");
  ASSERT_TRUE(activate(page.GetHWND()));
  EXPECT_FALSE(tip->isVisible()) << "the tip stays with a window that has no keys";
  ASSERT_TRUE(activate(picker.GetHWND()));
  shownWholeTime("the keys back after a moment");
  // Its own time ends it, and then it stays gone as the activation goes round.
  auto* time = tip->findChild<QTimer*>();
  const int interval = time->interval();
  time->start(0);
  ASSERT_TRUE(duitest::RunUntil([&] { return !tip->isVisible(); }));
  time->setInterval(interval);
  ASSERT_TRUE(activate(page.GetHWND()));
  ASSERT_TRUE(activate(picker.GetHWND()));
  EXPECT_FALSE(tip->isVisible()) << "a tip read once comes back with the keys";
  // To the groups and back to the card.
  duitest::KeyClick(picker.GetHWND(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(picker.pm.GetFocus(), picker.Find<CListUI>(L"list_group")->GetItemAt(0));
  EXPECT_FALSE(tip->isVisible());
  duitest::KeyClick(picker.GetHWND(), Qt::Key_Tab);
  ASSERT_EQ(picker.pm.GetFocus(), card);
  shownWholeTime("Tab from the groups");
  picker.DestroyWindow();
  page.DestroyWindow();
}

}  // namespace
