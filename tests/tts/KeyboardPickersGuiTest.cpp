// The pickers that look like menus and the dialogs, as a person who uses no pointer meets them:
// where the keys are as each opens, the frame around them (one on the screen), the arrows.
#include "PickerTestSupport.h"
#include "TtsGuiSupport.h"
#include "dubbing/SelectFontColorWnd.h"
#include "duilib/InkScan.h"
#include "duilib/UIButton.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UIText.h"
#include "logic/CatalogueStore.h"
#include "tts/SelectAudioBreakWnd.h"
#include "tts/SelectNumberReadWnd.h"
#include "tts/ShowPolyphonicWnd.h"
#include "ui/PopWndMsgBox.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tts_test {
namespace {

using namespace DuiLib;

// Whether a painted pixel is the frame's dark ring (its edge is smoothed into what lies under).
bool IsRing(QRgb c) {
  const QRgb ring = CPaintManagerUI::kFocusCueOuterColor;
  return std::abs(qRed(c) - qRed(ring)) + std::abs(qGreen(c) - qGreen(ring)) +
             std::abs(qBlue(c) - qBlue(ring)) <
         90;
}

// The control that has the keys shows it: a native field by its caret (it has Qt's focus), any
// other by the frame's dark ring painted just outside its left edge, half way down.
bool KeysShown(BaseWnd& wnd) {
  CPaintManagerUI& pm = wnd.GetPaintManager();
  CControlUI* focus = pm.GetFocus();
  if (!focus) return false;
  if (focus->GetInterface(L"Edit") || focus->GetInterface(L"RichEdit")) {
    return qobject_cast<QLineEdit*>(wnd.GetHWND()->focusWidget()) != nullptr ||
           (wnd.GetHWND()->focusWidget() && wnd.GetHWND()->focusWidget() != wnd.GetHWND());
  }
  if (!pm.Navigator().IsCueShown()) return false;
  pm.UpdateLayout();
  const QImage shot = wnd.GetHWND()->grab().toImage();
  const RECT rc = focus->GetFocusCueRect();
  const int y = static_cast<int>(rc.top + rc.bottom) / 2;
  // At the window's edge the frame is pushed in.
  for (int x = std::max(0, static_cast<int>(rc.left) - 5); x <= rc.left + 2; ++x) {
    if (IsRing(shot.pixel(x, y))) return true;
  }
  return false;
}

std::string Utf8(const std::wstring& text) { return platform::WideToUtf8String(text); }

// What a person reads on the control that has the keys: its text, its tool tip, else its name.
std::wstring Described(CControlUI* c) {
  if (!c) return L"(none)";
  if (!c->GetText().IsEmpty()) return c->GetText().GetData();
  // A row or tile: the first text inside it.
  if (auto* box = static_cast<CContainerUI*>(c->GetInterface(L"Container"))) {
    for (int i = 0; i < box->GetCount(); ++i) {
      const std::wstring inner = Described(box->GetItemAt(i));
      if (inner != box->GetItemAt(i)->GetName().GetData()) return inner;
    }
  }
  if (!c->GetToolTip().IsEmpty()) return c->GetToolTip().GetData();
  return c->GetName().GetData();
}

// ---- the pickers that look like menus ----

const wchar_t* kOwnerXml =
    LR"(<Window size="400,300">
  <VerticalLayout inset="20,250,20,10" bkcolor="#FFFFFFFF">
    <Button name="btn_opener" text="插入停顿" width="100" height="32"/>
  </VerticalLayout>
</Window>)";

class KeyboardPickersTest : public TtsGuiTest {
 protected:
  void SetUp() override {
    TtsGuiTest::SetUp();
    ASSERT_TRUE(owner.Open(400, 300));
    opener = owner.Find<CButtonUI>(L"btn_opener");
    opener->OnNotify += [this](void* p) {
      auto* msg = static_cast<TNotifyUI*>(p);
      if (msg->sType == L"my_select") {
        answers.push_back(msg->wParam ? std::to_wstring(msg->wParam)
                                      : std::wstring(msg->pSender->GetUserData()));
      }
      return true;
    };
  }
  void TearDown() override {
    if (IsWindow(owner.GetHWND())) owner.DestroyWindow();
    TtsGuiTest::TearDown();
  }
  // Opens the picker of the row above the opener, as the editors do.
  BaseWnd* Open(int kind, uint32_t colour) {
    const RECT& rc = opener->GetPos();
    const QPoint at = owner.GetHWND()->mapToGlobal(QPoint(rc.left, rc.top));
    BaseWnd* picker = nullptr;
    if (kind == 0) {
      picker = CSelectAudioBreakWnd::Show(owner.GetHWND(), opener, at.x(), at.y() - 234);
    } else if (kind == 1) {
      picker = CSelectNumberReadWnd::Show(owner.GetHWND(), opener, at.x(), at.y() - 102);
    } else {
      picker = CSelectFontColorWnd::Show(owner.GetHWND(), opener, at.x(), at.y() - 145, colour);
    }
    if (picker) picker->GetPaintManager().UpdateLayout();
    return picker;
  }

  duitest::TestWindow owner{kOwnerXml};
  CButtonUI* opener = nullptr;
  std::vector<std::wstring> answers;
};

// Each picker is one Tab stop, entered on the value in use (the first where there is none),
// walked with the arrows (sideways only in a grid), Home and End, and with Tab and shift+Tab,
// round from the last to the first (there is nowhere else for Tab to go); Return chooses. The
// pauses say which keys work.
TEST_F(KeyboardPickersTest, ThePickersAreWalkedWithTheArrowsAndChosenWithReturn) {
  struct Step {
    Qt::Key key;
    int item;  // the item that has the keys afterwards
  };
  const uint32_t blue = 0xFF0000FF;  // the fourth colour
  struct Row {
    const char* picker;
    int kind;
    int opensOn;
    std::vector<Step> steps;
    std::wstring chosen;
    const wchar_t* keysTip;  // the tip beside the frame; null where the picker's own is tested
  } rows[] = {
      {"插入停顿 (two columns)",
       0,
       0,
       {{Qt::Key_Right, 1},
        {Qt::Key_Down, 3},
        {Qt::Key_End, 7},
        {Qt::Key_Tab, 0},
        {Qt::Key_Backtab, 7},
        {Qt::Key_Down, 7},
        {Qt::Key_Up, 5},
        {Qt::Key_Left, 4},
        {Qt::Key_Home, 0},
        {Qt::Key_Up, 0},
        {Qt::Key_Down, 2},
        {Qt::Key_Tab, 3},
        {Qt::Key_Backtab, 2}},
       L"500",
       L"按 Tab 或方向键切换，回车或空格选用"},
      {"数字读法 (a list)",
       1,
       0,
       {{Qt::Key_Down, 1},
        {Qt::Key_Right, 1},
        {Qt::Key_End, 2},
        {Qt::Key_Tab, 0},
        {Qt::Key_Backtab, 2},
        {Qt::Key_Down, 2},
        {Qt::Key_Home, 0},
        {Qt::Key_Down, 1},
        {Qt::Key_Tab, 2},
        {Qt::Key_Backtab, 1}},
       L"2",
       nullptr},
      {"字体颜色 (six columns, on the colour in use)",
       2,
       3,
       {{Qt::Key_Right, 4},
        {Qt::Key_Down, 10},
        {Qt::Key_End, 24},
        {Qt::Key_Right, 24},
        {Qt::Key_Up, 18},
        {Qt::Key_Home, 0},
        {Qt::Key_Left, 0},
        {Qt::Key_Down, 6},
        {Qt::Key_Right, 7},
        {Qt::Key_Tab, 8},
        {Qt::Key_Backtab, 7}},
       std::to_wstring(0xFF000000u),
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.picker);
    answers.clear();
    BaseWnd* picker = Open(row.kind, blue);
    ASSERT_TRUE(picker);
    HWND hwnd = picker->GetHWND();
    CPaintManagerUI& pm = picker->GetPaintManager();
    CControlUI* focus = pm.GetFocus();
    ASSERT_TRUE(focus && focus->GetParent() && focus->GetParent()->IsTabGroup());
    auto* group = static_cast<CContainerUI*>(focus->GetParent()->GetInterface(L"Container"));
    EXPECT_EQ(group->GetItemIndex(focus), row.opensOn);
    EXPECT_TRUE(KeysShown(*picker));
    for (const Step& step : row.steps) {
      duitest::KeyClick(hwnd, step.key);
      EXPECT_EQ(group->GetItemIndex(pm.GetFocus()), step.item)
          << "after key " << QKeySequence(step.key).toString().toStdString();
    }
    EXPECT_TRUE(KeysShown(*picker));
    if (row.keysTip) {
      auto* tip = hwnd->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
      ASSERT_TRUE(tip && tip->isVisible()) << "no tip says which keys work";
      EXPECT_EQ(tip->text().toStdWString(), row.keysTip);
    }
    duitest::KeyClick(hwnd, Qt::Key_Return);
    ASSERT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd); }));
    EXPECT_EQ(answers, std::vector<std::wstring>{row.chosen});
  }
}

// The swatches carry their colour's name, shown beside the frame as the keys reach them.
TEST_F(KeyboardPickersTest, TheSwatchesSayTheirColour) {
  EXPECT_EQ(CSelectFontColorWnd::NameOf(0xFFFF0000), L"红色 #FF0000");
  EXPECT_EQ(CSelectFontColorWnd::NameOf(0xFF123456), L"#123456");
  BaseWnd* picker = Open(2, 0xFFFFFFFF);
  ASSERT_TRUE(picker);
  const std::vector<uint32_t>& colours = CSelectFontColorWnd::Colours();
  auto* focus = picker->GetPaintManager().GetFocus();
  ASSERT_TRUE(focus);
  auto* group = static_cast<CContainerUI*>(focus->GetParent()->GetInterface(L"Container"));
  std::vector<std::wstring> names;
  for (int i = 0; i < group->GetCount(); ++i) {
    const std::wstring tip = group->GetItemAt(i)->GetToolTip().GetData();
    EXPECT_EQ(tip, CSelectFontColorWnd::NameOf(colours[static_cast<size_t>(i)]));
    EXPECT_NE(tip.find(L' '), std::wstring::npos) << Utf8(tip) << ": a name before the value";
    EXPECT_EQ(std::count(names.begin(), names.end(), tip), 0) << Utf8(tip) << " twice";
    names.push_back(tip);
  }
  // Beside the frame, hiding no other swatch, and still there once the key that brought it is
  // released.
  HWND hwnd = picker->GetHWND();
  duitest::KeyClick(hwnd, Qt::Key_Right);
  auto* tip = hwnd->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text().toStdWString(), L"红色 #FF0000");
  const auto onScreen = [hwnd](CControlUI* c) {
    const RECT& rc = c->GetPos();
    return QRect(hwnd->mapToGlobal(QPoint(rc.left, rc.top)), QSize(rc.Width(), rc.Height()));
  };
  const QRect framed = onScreen(picker->GetPaintManager().GetFocus());
  EXPECT_LE(
      std::max(tip->geometry().top() - framed.bottom(), framed.top() - tip->geometry().bottom()),
      10)
      << "the tip stands by the frame";
  for (int i = 0; i < group->GetCount(); ++i) {
    EXPECT_FALSE(tip->geometry().intersects(onScreen(group->GetItemAt(i))))
        << "the tip hides swatch " << i;
  }
  duitest::KeyClick(hwnd, Qt::Key_Escape);
  ASSERT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd); }));
}

// The speech page as the pause picker opens over it: text all round the picker, the navigation
// on the left, the tools under the text; on the whole of the offscreen screen.
const wchar_t* kSpeechPageXml =
    LR"(<Window size="800,600">
  <HorizontalLayout bkcolor="#FFF5F6F8">
    <VerticalLayout width="160" bkcolor="#FFFFFFFF" inset="8,76,8,0" childpadding="4">
      <Button text="文字转语音" height="40"/><Button text="语音转文字" height="40"/>
      <Button text="视频转语音" height="40"/><Button text="视频转文字" height="40"/>
      <Button text="图片转文字" height="40"/><Button text="文本翻译" height="40"/>
    </VerticalLayout>
    <VerticalLayout inset="30,24,30,14" childpadding="8">
      <RichEdit name="richedit_text" multiline="true" text="欢迎收听今天的节目。本期我们聊一聊重庆的美食，从火锅到小面，从街头到巷尾，一段很长的正文铺满整个编辑区。"/>
      <HorizontalLayout height="30" childpadding="6">
        <Button text="导入文本" width="72"/><Button text="多音字" width="60"/>
        <Button name="btn_insert_pause" text="插入停顿" width="72"/><Button text="数字读法" width="72"/>
      </HorizontalLayout>
    </VerticalLayout>
  </HorizontalLayout>
</Window>)";

// The pauses' tip is wider than their picker: it stands by the choice that has the keys and,
// for every choice, beside the picker over the page's text rather than over the next row's
// choices or the title, which the person reads while choosing.
TEST_F(KeyboardPickersTest, ThePausesTipHidesNoChoiceAndNoTitle) {
  duitest::TestWindow page{kSpeechPageXml};
  ASSERT_TRUE(page.Open(800, 600));
  page.GetHWND()->move(page.GetHWND()->screen()->availableGeometry().topLeft());
  auto* pauses = page.Find<CButtonUI>(L"btn_insert_pause");
  ASSERT_TRUE(pauses);
  page.pm.UpdateLayout();
  const RECT& rc = pauses->GetPos();
  const QPoint at = page.GetHWND()->mapToGlobal(QPoint(rc.left, rc.top));
  BaseWnd* picker = CSelectAudioBreakWnd::Show(page.GetHWND(), pauses, at.x(),
                                               at.y() - CSelectAudioBreakWnd::kOffsetAbove);
  ASSERT_TRUE(picker);
  HWND hwnd = picker->GetHWND();
  CPaintManagerUI& pm = picker->GetPaintManager();
  pm.UpdateLayout();
  const auto onScreen = [hwnd](CControlUI* c) {
    const RECT& pos = c->GetPos();
    return QRect(hwnd->mapToGlobal(QPoint(pos.left, pos.top)), QSize(pos.Width(), pos.Height()));
  };
  std::vector<CControlUI*> shown{pm.FindControl(L"lbl_title")};
  for (int i = 1; i <= 8; ++i)
    shown.push_back(pm.FindControl((L"btn_" + std::to_wstring(i)).c_str()));
  for (int choice = 1; choice <= 8; ++choice) {
    CControlUI* framed = pm.GetFocus();
    ASSERT_EQ(framed, shown[static_cast<size_t>(choice)]);
    SCOPED_TRACE(Utf8(framed->GetText().GetData()));
    auto* tip = hwnd->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
    ASSERT_TRUE(tip && tip->isVisible());
    const QRect place = tip->geometry();
    ASSERT_GT(place.width(), hwnd->width()) << "a tip narrower than the picker";
    const QRect own = onScreen(framed);
    EXPECT_LE(std::max({place.top() - own.bottom(), own.top() - place.bottom(),
                        place.left() - own.right(), own.left() - place.right()}),
              10)
        << "the tip stands by the choice";
    for (CControlUI* c : shown) {
      EXPECT_FALSE(place.intersects(onScreen(c)))
          << "the tip hides " << Utf8(c->GetText().GetData());
    }
    duitest::KeyClick(hwnd, Qt::Key_Tab);
  }
  duitest::KeyClick(hwnd, Qt::Key_Escape);
  ASSERT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd); }));
  page.DestroyWindow();
}

// While a picker has the keys, the opener under it shows no frame: one frame on the screen.
// It comes back when the picker closes.
TEST_F(KeyboardPickersTest, TheOpenerShowsNoFrameWhileItsPickerHasTheKeys) {
  owner.GetHWND()->show();
  QApplication::setActiveWindow(owner.GetHWND());
  opener->SetFocus();
  owner.pm.Navigator().SetCue(true);
  owner.pm.UpdateLayout();
  const RECT rc = opener->GetPos();
  const auto framed = [&] {
    const QImage shot = owner.GetHWND()->grab().toImage();
    const int y = static_cast<int>(rc.top + rc.bottom) / 2;
    for (int x = static_cast<int>(rc.left) - 5; x <= rc.left; ++x) {
      if (IsRing(shot.pixel(x, y))) return true;
    }
    return false;
  };
  ASSERT_TRUE(framed());
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    BaseWnd* picker = Open(kind, 0);
    ASSERT_TRUE(picker);
    HWND hwnd = picker->GetHWND();
    EXPECT_TRUE(KeysShown(*picker));
    EXPECT_FALSE(framed()) << "the opener keeps its frame under the picker";
    duitest::KeyClick(hwnd, Qt::Key_Escape);
    ASSERT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd); }));
    QApplication::setActiveWindow(owner.GetHWND());
    EXPECT_TRUE(framed());
  }
}

// ---- the dialogs ----

class KeyboardDialogsTest : public PickerGuiTest {
 protected:
  void SetUp() override {
    PickerGuiTest::SetUp();
    if (IsSkipped()) return;
    host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(6, 2, 2));
    Json::Value music(Json::arrayValue);
    Json::Value pieces(Json::arrayValue);
    pieces.append(standin::PlainItem("m0"));
    music.append(standin::CatalogueGroup("mg0", "轻快", pieces));
    host.SetCatalogue(PickerCatalogue::kBgMusic, music);
    Json::Value effects(Json::arrayValue);
    Json::Value claps(Json::arrayValue);
    claps.append(standin::PlainItem("e0"));
    effects.append(standin::CatalogueGroup("eg0", "掌声", claps));
    host.SetCatalogue(PickerCatalogue::kAudioEffect, effects);
    Json::Value templates(Json::arrayValue);
    Json::Value texts(Json::arrayValue);
    Json::Value text = standin::PlainItem("t0");
    text["content"] = "短文本";
    texts.append(text);
    templates.append(standin::CatalogueGroup("tg0", "节日", texts));
    host.SetCatalogue(PickerCatalogue::kTextTemplate, templates);
  }
};

// Every dialog opens with the keys on a control a person sees has them; the list of where is
// printed for the release notes.
TEST_F(KeyboardDialogsTest, EveryDialogOpensWithTheKeysOnAShownControl) {
  struct Row {
    const char* window;
    std::function<void()> open;
    std::wstring expected;  // what the control that has the keys shows
  } rows[] = {
      {"选择主播",
       [] {
         std::string id;
         UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
       },
       L""},
      {"选择音效",
       [] {
         std::string id;
         UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
       },
       L""},
      {"选择背景音乐",
       [] {
         std::wstring id;
         std::wstring path;
         UIMgr::Instance().ShowSelectBgmWnd(id, 1, path);
       },
       L""},
      {"选择模板",
       [] {
         std::wstring text;
         UIMgr::Instance().ShowSelectTextTemplateWnd(nullptr, text);
       },
       L""},
      {"多音字",
       [] {
         CShowPolyphonicWnd wnd;
         wnd.SetDisplayText(L"{a 乐1,,le4}乐{/a}");
         wnd.ShowPopupCentered(nullptr, 1);
       },
       L"text_polyphonic"},
      {"配音",
       [] {
         std::string clip;
         UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr);
       },
       L""},
      {"用户登录", [] { UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr); }, L""},
      {"设置中心", [] { UIMgr::Instance().ShowAboutWnd(1); }, L"opt_setting"},
      {"设置中心 (个人中心)", [] { UIMgr::Instance().ShowAboutWnd(0); }, L"opt_user_center"},
      {"设置中心 (关于)", [] { UIMgr::Instance().ShowAboutWnd(2); }, L"opt_about"},
      {"意见反馈", [] { UIMgr::Instance().ShowFeedbackWnd(nullptr); }, L"richedit_content"},
      {"敏感词检测",
       [] {
         std::wstring text = L"敏感";
         UIMgr::Instance().ShowSensitiveWordsWnd(text, L"敏感");
       },
       L""},
      {"关闭提醒",
       [] {
         int choice = 0;
         UIMgr::Instance().ShowClientCloseTipWnd(choice);
       },
       L"确定"},
      {"温馨提示", [] { UIMgr::Instance().ShowMsgBox(L"温馨提示", L"继续吗？", 1, 1); }, L""},
      {"删除确认",
       [] { UIMgr::Instance().ShowMsgBox(L"温馨提示", L"确定要删除选中的音频吗？", 1, 1); }, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    std::wstring focused;
    bool shown = false;
    ModalScript script([&] {
      BaseWnd* wnd = NewestShownPopup();
      ASSERT_TRUE(wnd);
      // A picker takes the keys to its groups or items once its catalogue is in.
      if (auto* picker = dynamic_cast<CCataloguePickerWnd*>(wnd)) {
        EXPECT_TRUE(duitest::RunUntil([&] {
          bool inGroup = false;
          for (CControlUI* c = wnd->GetPaintManager().GetFocus(); c; c = c->GetParent())
            inGroup = inGroup || c->IsTabGroup();
          return TabOf(*picker) != 0 && inGroup;
        }));
      }
      QApplication::setActiveWindow(wnd->GetHWND());
      shown = KeysShown(*wnd);
      CControlUI* focus = wnd->GetPaintManager().GetFocus();
      focused = Described(focus);
      if (focus) focused += L" (" + std::wstring(focus->GetName().GetData()) + L")";
      HWND hwnd = wnd->GetHWND();
      duitest::KeyClick(hwnd, Qt::Key_Escape);
      EXPECT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd) || !hwnd->isVisible(); }));
    });
    row.open();
    EXPECT_TRUE(shown) << "the keys are on " << Utf8(focused);
    if (!row.expected.empty()) {
      EXPECT_NE(focused.find(row.expected), std::wstring::npos);
    }
    std::printf("%s opens with the keys on %s\n", row.window, Utf8(focused).c_str());
  }
}

// A picker with nothing used yet does not open on its empty, greyed 最近使用: it opens on its
// first group with items, the keys on that group's first tile.
TEST_F(KeyboardDialogsTest, APickerWithNothingUsedYetOpensOnItsFirstTile) {
  const struct Row {
    const char* window;
    std::function<void()> open;
    const wchar_t* items;
  } rows[] = {
      {"选择音效",
       [] {
         std::string id;
         UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
       },
       L"tile_bgm"},
      {"选择模板",
       [] {
         std::wstring text;
         UIMgr::Instance().ShowSelectTextTemplateWnd(nullptr, text);
       },
       L"list_text"},
      {"选择主播",
       [] {
         std::string id;
         UIMgr::Instance().ShowSelectAnchorWnd(id, 0, nullptr);
       },
       L"tile_anchor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.window);
    std::wstring group;
    CControlUI* first = nullptr;
    CControlUI* focus = nullptr;
    ModalScript script([&] {
      auto* picker = dynamic_cast<CCataloguePickerWnd*>(NewestShownPopup());
      ASSERT_TRUE(picker);
      CPaintManagerUI& pm = picker->GetPaintManager();
      EXPECT_TRUE(duitest::RunUntil([&] { return TabOf(*picker) != 0; }));
      CControlUI* items = pm.FindControl(row.items);
      ASSERT_TRUE(items);
      auto* list = dynamic_cast<CListUI*>(items);
      auto* box = dynamic_cast<CContainerUI*>(items);
      first = list ? list->GetItemAt(0) : box ? box->GetItemAt(0) : nullptr;
      focus = pm.GetFocus();
      group = picker->GetShownGroupId();
      HWND hwnd = picker->GetHWND();
      duitest::KeyClick(hwnd, Qt::Key_Escape);
      EXPECT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd) || !hwnd->isVisible(); }));
    });
    row.open();
    EXPECT_NE(Utf8(group), GetRecentUseGroupId());
    ASSERT_TRUE(first);
    EXPECT_EQ(focus, first);
  }
}

// A catalogue that failed to load says why with its 点击重试 link, which has the keys: Return
// on it asks again.
TEST_F(KeyboardDialogsTest, AFailedCatalogueOpensWithTheKeysOnItsRetryLink) {
  bool failed = true;
  PickerServices().catalogueFailed = [&failed](PickerCatalogue, std::wstring& reason) {
    reason = L"网络连接失败";
    return failed;
  };
  std::wstring focused;
  bool shown = false;
  int tabAfterRetry = -1;
  ModalScript script([&] {
    auto* picker = dynamic_cast<CCataloguePickerWnd*>(NewestShownPopup());
    ASSERT_TRUE(picker);
    QApplication::setActiveWindow(picker->GetHWND());
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker->GetHWND()));
    CControlUI* focus = picker->GetPaintManager().GetFocus();
    focused = focus ? std::wstring(focus->GetName().GetData()) : L"(none)";
    shown = KeysShown(*picker);
    failed = false;
    duitest::KeyClick(picker->GetHWND(), Qt::Key_Return);
    duitest::RunUntil([&] { return TabOf(*picker) == 1; });
    tabAfterRetry = TabOf(*picker);
    HWND hwnd = picker->GetHWND();
    duitest::KeyClick(hwnd, Qt::Key_Escape);
    EXPECT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd) || !hwnd->isVisible(); }));
  });
  std::string id;
  UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
  EXPECT_EQ(focused, L"txt_load_fail");
  EXPECT_TRUE(shown);
  EXPECT_EQ(tabAfterRetry, 1);
}

// The frame on the retry link holds the whole of 点击重试 and stands between it and the reason
// before it, whatever the reason's length: it hides none of the reason's characters.
TEST_F(KeyboardDialogsTest, TheRetryLinksFrameHoldsTheWholeLinkAndHidesNoOtherCharacter) {
  for (const wchar_t* why : {L"网络连接失败", L"等待服务应答超时"}) {
    SCOPED_TRACE(Utf8(why));
    PickerServices().catalogueFailed = [why](PickerCatalogue, std::wstring& reason) {
      reason = why;
      return true;
    };
    ModalScript script([&] {
      auto* picker = dynamic_cast<CCataloguePickerWnd*>(NewestShownPopup());
      ASSERT_TRUE(picker);
      CPaintManagerUI& pm = picker->GetPaintManager();
      auto* text = dynamic_cast<CTextUI*>(pm.FindControl(L"txt_load_fail"));
      ASSERT_TRUE(text);
      QApplication::setActiveWindow(picker->GetHWND());
      ASSERT_TRUE(QTest::qWaitForWindowActive(picker->GetHWND()));
      ASSERT_EQ(pm.GetFocus(), text);
      pm.UpdateLayout();
      pm.Navigator().SetCue(false);
      const QImage bare = picker->GetHWND()->grab().toImage();
      pm.Navigator().SetCue(true);
      const QImage framed = picker->GetHWND()->grab().toImage();
      const RECT& pos = text->GetPos();
      const QRect line(pos.left, pos.top, pos.Width(), pos.Height());
      const QRect link = duitest::ColourBox(bare, line, qRgb(0x2d, 0x7f, 0xf9));
      ASSERT_FALSE(link.isEmpty()) << "the link is drawn in its blue";
      const RECT cue = text->GetFocusCueRect();
      const QRect inside(cue.left, cue.top, cue.Width(), cue.Height());
      EXPECT_TRUE(inside.contains(link)) << "the frame cuts into the link's text";
      EXPECT_TRUE(duitest::Differs(bare, framed, inside.adjusted(-4, -4, 4, 4)))
          << "no frame drawn";
      const std::vector<QRect> others = duitest::InkBoxesBeside(bare, line, inside, 200);
      EXPECT_GE(others.size(), 4u) << "the reason before the link";
      for (const QRect& other : others) {
        EXPECT_FALSE(duitest::Differs(bare, framed, other))
            << "the frame hides a character at x " << other.left();
      }
      HWND hwnd = picker->GetHWND();
      duitest::KeyClick(hwnd, Qt::Key_Escape);
      EXPECT_TRUE(duitest::RunUntil([hwnd] { return !IsWindow(hwnd) || !hwnd->isVisible(); }));
    });
    std::string id;
    UIMgr::Instance().ShowSelectAudioEffectWnd(nullptr, id);
  }
}

}  // namespace
}  // namespace tts_test
