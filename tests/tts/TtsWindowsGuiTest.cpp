#include "Task/FFMpegFuncMsg.h"
#include "TtsGuiSupport.h"
#include "base/JsonHelper.h"
#include "duilib/InkScan.h"
#include "duilib/UIButton.h"
#include "duilib/UIContainer.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UISlider.h"
#include "duilib/UIText.h"
#include "tts/ClipJson.h"
#include "tts/PolyphonicDisplayText.h"
#include "tts/ShowPolyphonicWnd.h"
#include "tts/ShowSensitiveWordsWnd.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsEditorController.h"

namespace {

using namespace tts_test;
using DuiLib::CControlUI;

std::wstring ReadingsOf(DataMgr& data, wchar_t c) {
  std::wstring readings;
  data.GetPolyphonicReadings(static_cast<char16_t>(c), readings);
  return readings;
}

class PolyphonicWindowTest : public TtsGuiTest {};

// Clicks link `index` of the window's text where the user would, then the bubble's button whose
// text is `choice`.
void ChooseOnLink(CShowPolyphonicWnd& wnd, int index, const std::wstring& choice) {
  auto* text = FindIn<DuiLib::CTextUI>(wnd, L"text_polyphonic");
  ASSERT_TRUE(text);
  wnd.GetPaintManager().UpdateLayout();
  wnd.GetHWND()->grab();  // link places are known once painted
  const DuiLib::RECT rc = text->GetLinkRect(index);
  ASSERT_FALSE(rc.IsEmpty()) << index;
  duitest::Click(wnd.GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  ASSERT_TRUE(wnd.IsBubbleShown());
  // The reading buttons' pictures, normal and under the mouse, are in the skin.
  for (const wchar_t* picture : {L"ShowPolyphonicWnd/btn_n.png", L"ShowPolyphonicWnd/btn_h.png"}) {
    EXPECT_NE(wnd.GetPaintManager().GetImage(picture), nullptr)
        << platform::WideToUtf8String(picture);
  }
  auto* info = FindIn<DuiLib::CContainerUI>(wnd, L"hor_tip_info");
  ASSERT_TRUE(info);
  wnd.GetPaintManager().UpdateLayout();
  for (int i = 0; i < info->GetCount(); ++i) {
    CControlUI* button = info->GetItemAt(i);
    if (button->GetText() == choice) {
      duitest::ClickControl(wnd.GetHWND(), button);
      return;
    }
  }
  FAIL() << "no button " << platform::WideToUtf8String(choice);
}

TEST_F(PolyphonicWindowTest, AChoiceRewritesOnlyTheClickedCharacterAndOkHandsBackTheTags) {
  const std::wstring editor = L"乐行{n}乐[=le4]\r第二行";
  int links = 0;
  const std::wstring display = BuildPolyphonicDisplayText(
      editor, [this](wchar_t c) { return ReadingsOf(*data, c); }, &links);
  ASSERT_EQ(links, 4);

  CShowPolyphonicWnd wnd;
  wnd.SetDisplayText(display);
  std::vector<std::wstring> buttons;
  ModalScript script([&] {
    // The second 乐 (link 2) takes yuè; the first stays; the existing reading of the third is
    // replaced, then removed again by "取消".
    ChooseOnLink(wnd, 0, L"yuè");
    ChooseOnLink(wnd, 2, L"lè");
    ChooseOnLink(wnd, 2, L"取消");
    ChooseOnLink(wnd, 3, L"háng");
    EXPECT_FALSE(wnd.IsBubbleShown());
    ClickIn(wnd, L"btn_ok");
  });
  wnd.ShowPopupCentered(nullptr, 1);
  // Braces the user typed come back as typed.
  EXPECT_EQ(wnd.GetText(), L"乐[=yuè]行{n}乐\r第二行[=háng]");
}

TEST_F(PolyphonicWindowTest, TheKeysWalkTheCharactersAndChooseTheirReadings) {
  const std::wstring editor = L"乐行{n}乐[=le4]\r第二行";
  const std::wstring display = BuildPolyphonicDisplayText(
      editor, [this](wchar_t c) { return ReadingsOf(*data, c); }, nullptr);
  CShowPolyphonicWnd wnd;
  wnd.SetDisplayText(display);
  ModalScript script([&] {
    DuiLib::CPaintManagerUI& pm = wnd.GetPaintManager();
    auto* text = FindIn<DuiLib::CTextUI>(wnd, L"text_polyphonic");
    auto* info = FindIn<DuiLib::CContainerUI>(wnd, L"hor_tip_info");
    ASSERT_TRUE(text && info);
    pm.UpdateLayout();
    wnd.GetHWND()->grab();
    const auto key = [&](Qt::Key k) { duitest::KeyClick(wnd.GetHWND(), k); };
    // One Tab stop for all the characters, on the first of them, framed.
    for (int i = 0; i < 6 && pm.GetFocus() != text; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(pm.GetFocus(), text) << "Tab reaches the characters";
    EXPECT_TRUE(pm.Navigator().IsCueShown());
    EXPECT_EQ(text->GetFocusedLink(), 0);
    const DuiLib::RECT first = text->GetLinkRect(0);
    const DuiLib::RECT frame = text->GetFocusCueRect();
    EXPECT_TRUE(frame.left < first.left && frame.right > first.right &&
                frame.right - frame.left < 60)
        << "the frame stands around the character, not the whole text";
    // The arrows walk the characters, across the line break.
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(text->GetFocusedLink(), 2);
    key(Qt::Key_Left);
    key(Qt::Key_Down);
    EXPECT_EQ(text->GetFocusedLink(), 2);
    // Return opens the choices with the keys on the reading it has now; an arrow and Return
    // choose the next one, and the keys come back to the character.
    key(Qt::Key_Return);
    ASSERT_TRUE(wnd.IsBubbleShown());
    ASSERT_TRUE(pm.GetFocus() && pm.GetFocus()->GetParent() == info);
    EXPECT_EQ(std::wstring(pm.GetFocus()->GetText()), L"lè");
    key(Qt::Key_Right);
    EXPECT_EQ(std::wstring(pm.GetFocus()->GetText()), L"yuè");
    key(Qt::Key_Return);
    EXPECT_FALSE(wnd.IsBubbleShown());
    EXPECT_EQ(pm.GetFocus(), text);
    EXPECT_EQ(text->GetFocusedLink(), 2);
    // Space opens them too; Escape closes only the bubble.
    key(Qt::Key_End);
    key(Qt::Key_Space);
    ASSERT_TRUE(wnd.IsBubbleShown());
    key(Qt::Key_Escape);
    EXPECT_FALSE(wnd.IsBubbleShown());
    EXPECT_EQ(pm.GetFocus(), text);
    // A click on a character and the keys go on from it.
    const DuiLib::RECT second = text->GetLinkRect(1);
    duitest::Click(wnd.GetHWND(), (second.left + second.right) / 2,
                   (second.top + second.bottom) / 2);
    ASSERT_TRUE(wnd.IsBubbleShown());
    EXPECT_FALSE(pm.GetFocus() && pm.GetFocus()->GetParent() == info)
        << "opened by the pointer, the keys have no reading to stand on";
    key(Qt::Key_Escape);
    key(Qt::Key_Right);
    EXPECT_EQ(text->GetFocusedLink(), 2);
    ClickIn(wnd, L"btn_ok");
  });
  wnd.ShowPopupCentered(nullptr, 1);
  EXPECT_EQ(wnd.GetText(), L"乐行{n}乐[=yuè]\r第二行");
}

// The keys' frame on a character stands in the room between it and its neighbours, on its
// line and on the lines above and below: it hides none of them (not the "，" after 好, not 银
// and 办 around 行), and it holds the whole link, a reading after the character included.
TEST_F(PolyphonicWindowTest, TheFrameOnACharacterHidesNoOtherCharacter) {
  const auto readings = [](wchar_t c) -> std::wstring {
    return c == L'好' ? L"hǎo,hào" : c == L'行' ? L"xíng,háng" : L"";
  };
  const std::wstring display =
      BuildPolyphonicDisplayText(L"银行办事很方便。\r你好[=hǎo]，去公园。\r好行好行", readings);
  struct Case {
    const char* what;
    int link;
    bool aloneOnItsLine;  // the only red of its line
  } cases[] = {
      {"行 between 银 and 办, a line under it", 0, true},
      {"好 with its reading, before the comma", 1, true},
      {"行 between two other characters that have readings, a line above it", 3, false},
  };
  CShowPolyphonicWnd wnd;
  wnd.SetDisplayText(display);
  ModalScript script([&] {
    DuiLib::CPaintManagerUI& pm = wnd.GetPaintManager();
    auto* text = FindIn<DuiLib::CTextUI>(wnd, L"text_polyphonic");
    ASSERT_TRUE(text);
    QApplication::setActiveWindow(wnd.GetHWND());
    pm.UpdateLayout();
    wnd.GetHWND()->grab();
    const auto key = [&](Qt::Key k) { duitest::KeyClick(wnd.GetHWND(), k); };
    for (int i = 0; i < 6 && pm.GetFocus() != text; ++i) key(Qt::Key_Tab);
    ASSERT_EQ(pm.GetFocus(), text);
    const RECT& pos = text->GetPos();
    const QRect box(pos.left, pos.top, pos.Width(), pos.Height());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      key(Qt::Key_Home);
      for (int i = 0; i < c.link; ++i) key(Qt::Key_Right);
      ASSERT_EQ(text->GetFocusedLink(), c.link);
      pm.Navigator().SetCue(false);
      const QImage bare = wnd.GetHWND()->grab().toImage();
      pm.Navigator().SetCue(true);
      const QImage framed = wnd.GetHWND()->grab().toImage();
      const RECT cue = text->GetFocusCueRect();
      const QRect inside(cue.left, cue.top, cue.Width(), cue.Height());
      EXPECT_TRUE(duitest::Differs(bare, framed, inside.adjusted(-4, -4, 4, 4))) << "no frame";
      const int pitch = inside.height() + 6;
      const QRect line = QRect(box.left(), inside.top(), box.width(), inside.height()) & box;
      if (c.aloneOnItsLine) {
        const QRect red = duitest::ColourBox(bare, line, qRgb(0xff, 0x2e, 0x2e));
        ASSERT_FALSE(red.isEmpty());
        EXPECT_TRUE(inside.contains(red)) << "the frame cuts into the link";
      }
      std::vector<QRect> others = duitest::InkBoxesBeside(bare, line, inside);
      EXPECT_GE(others.size(), 2u) << "characters beside it";
      for (const QRect& strip : {QRect(box.left(), inside.top() - pitch, box.width(), pitch),
                                 QRect(box.left(), inside.bottom() + 1, box.width(), pitch)}) {
        for (const QRect& other : duitest::InkBoxesBeside(bare, strip & box, inside)) {
          others.push_back(other);
        }
      }
      for (const QRect& other : others) {
        EXPECT_FALSE(duitest::Differs(bare, framed, other))
            << "the frame hides the character at " << other.left() << "," << other.top();
      }
    }
    ClickIn(wnd, L"btn_cancel");
  });
  wnd.ShowPopupCentered(nullptr, 1);
}

TEST_F(PolyphonicWindowTest, CancelAndCloseHandBackNothingAndAOneReadingLinkOpensNoBubble) {
  for (const wchar_t* button : {L"btn_cancel", L"btn_close"}) {
    std::wstring text = L"unchanged";
    CShowPolyphonicWnd wnd;
    wnd.SetDisplayText(L"{a 乐1,,le4}{f 1}{c #ff2e2e}乐{/f}{/c}{/a}");
    ModalScript script([&] {
      wnd.OnLinkClicked(0);
      EXPECT_FALSE(wnd.IsBubbleShown());
      ClickIn(wnd, button);
    });
    wnd.ShowPopupCentered(nullptr, 1);
    text = wnd.GetText();
    EXPECT_EQ(text, L"") << platform::WideToUtf8String(button);
  }
}

TEST_F(PolyphonicWindowTest, OnlyOneOpensAtATime) {
  std::wstring inner = L"x";
  bool second = true;
  std::wstring outer;
  ModalScript script([&] {
    second = UIMgr::Instance().ShowPolyphonicWnd(inner, nullptr, L"abc");
    UIMgr::Instance().CloseAllWnd();
  });
  EXPECT_TRUE(UIMgr::Instance().ShowPolyphonicWnd(outer, nullptr, L"abc"));
  EXPECT_FALSE(second);
  EXPECT_EQ(outer, L"");
}

class SensitiveWindowTest : public TtsGuiTest {};

TEST_F(SensitiveWindowTest, OkHandsBackTheEditedCopyCancelNothing) {
  const std::wstring marked = L"{f 0}{c #171718}有{/c}{c #ff2e2e}敏感{/c}{c #171718}词{/c}{/f}";
  std::wstring text = L"有敏感词";
  CShowSensitiveWordsWnd wnd;
  wnd.SetTexts(marked, text);
  ModalScript script([&] {
    auto* edit = FindIn<DuiLib::CRichEditUI>(wnd, L"richedit_text");
    ASSERT_TRUE(edit);
    EXPECT_EQ(std::wstring(edit->GetText()), L"有敏感词");
    // The copy it opens with is no step to undo: ctrl+z would empty it.
    EXPECT_FALSE(edit->CanUndo());
    auto* shown = FindIn<DuiLib::CTextUI>(wnd, L"text_sensitive_words");
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::wstring(shown->GetText()), marked);
    wnd.GetPaintManager().UpdateLayout();
    EXPECT_GT(shown->GetPos().Height(), 20);
    edit->SetText(L"有词", true);
    ClickIn(wnd, L"btn_ok");
  });
  wnd.ShowPopupCentered(nullptr, 1);
  EXPECT_EQ(wnd.GetText(), L"有词");

  CShowSensitiveWordsWnd cancelled;
  cancelled.SetTexts(marked, text);
  ModalScript script2([&] { ClickIn(cancelled, L"btn_cancel"); });
  cancelled.ShowPopupCentered(nullptr, 1);
  EXPECT_EQ(cancelled.GetText(), L"");
}

}  // namespace
