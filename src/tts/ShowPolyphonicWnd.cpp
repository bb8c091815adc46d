#include "tts/ShowPolyphonicWnd.h"

#include "base/FormatUtil.h"
#include "duilib/UIButton.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIText.h"
#include "tts/PolyphonicDisplayText.h"

#include <QTimer>
#include <QWidget>

#include <algorithm>

using namespace DuiLib;

namespace {

bool& IsOpen() {
  static bool open = false;
  return open;
}

constexpr const wchar_t* kButtonImage = L"file='ShowPolyphonicWnd/btn_n.png' corner='13,14,13,14'";
constexpr const wchar_t* kButtonHotImage =
    L"file='ShowPolyphonicWnd/btn_h.png' corner='13,14,13,14'";

}  // namespace

CShowPolyphonicWnd::CShowPolyphonicWnd() {
  SetClassAndTitle(L"ShowPolyphonicWndClass", L"ShowPolyphonicWnd");
  _defaultButton = L"btn_ok";
  _skinPath = L"ShowPolyphonicWnd/ShowPolyphonicWnd.xml";
}

CShowPolyphonicWnd::~CShowPolyphonicWnd() = default;

bool CShowPolyphonicWnd::Open(std::wstring& text, HWND parent, const std::wstring& display) {
  if (IsOpen()) return false;
  IsOpen() = true;
  auto wnd = std::make_unique<CShowPolyphonicWnd>();
  wnd->SetDisplayText(display);
  wnd->ShowPopupCentered(parent, 1);
  text = wnd->GetText();
  IsOpen() = false;
  return true;
}

void CShowPolyphonicWnd::InitWindow() {
  BasePopWnd::InitWindow();
  _text = dynamic_cast<CTextUI*>(_pm.FindControl(L"text_polyphonic"));
  for (const wchar_t* name : {L"btn_ok", L"btn_cancel", L"text_polyphonic"}) {
    if (CControlUI* control = _pm.FindControl(name)) {
      control->OnNotify += MakeDelegate(this, &CShowPolyphonicWnd::OnNotify);
    }
  }
  if (CControlUI* bubble = _pm.FindControl(L"hor_polyphonic_tip")) {
    bubble->OnEvent += MakeDelegate(this, &CShowPolyphonicWnd::OnBubbleEvent);
  }
  if (_text) _text->SetUseMaxLink(true, 3000);
  RefreshText();
}

void CShowPolyphonicWnd::RefreshText() {
  if (!_text) return;
  _text->SetText(_displayText.c_str());
  // No fixed height: the text control measures its wrapped text at the width the layout gives
  // it, so the scrolling view always holds the whole text.
  _text->SetFixedHeight(0);
}

bool CShowPolyphonicWnd::OnNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::wstring name = msg->pSender->GetName();
  if (msg->sType == DUI_MSGTYPE_LINK && name == L"text_polyphonic") {
    OnLinkClicked(static_cast<int>(msg->wParam), msg->bFromKeyboard);
  } else if (msg->sType == DUI_MSGTYPE_CLICK && name == L"btn_cancel") {
    ClosePopup(1);
  } else if (msg->sType == DUI_MSGTYPE_CLICK && name == L"btn_ok") {
    // The display text is read back through its own parser: the user's text comes back as typed
    // (it was escaped going in), with the chosen readings after their characters.
    _resultText = PolyphonicDisplayTextToPlain(_displayText);
    ClosePopup(1);
  }
  return true;
}

void CShowPolyphonicWnd::OnLinkClicked(int index, bool fromKeyboard) {
  if (!_text) return;
  const std::wstring header = _text->GetLinkContent(index).GetData();
  const RECT rect = _text->GetLinkRect(index);
  ReadingLink link;
  if (!ParseReadingLink(header, link) || rect.IsEmpty()) return;
  _link = link;
  if (!HasReadingChoice(_link)) return;
  _linkRect = rect;
  ShowReadingTip(fromKeyboard);
}

void CShowPolyphonicWnd::ShowReadingTip(bool fromKeyboard) {
  auto* bubble = dynamic_cast<CContainerUI*>(_pm.FindControl(L"hor_polyphonic_tip"));
  auto* info = dynamic_cast<CContainerUI*>(_pm.FindControl(L"hor_tip_info"));
  CControlUI* arrow = _pm.FindControl(L"ctrl_tip_arrow");
  if (!bubble || !info || !arrow) return;
  info->RemoveAll();
  bubble->SetVisible(true);
  int buttonsWidth = 28;
  const auto addButton = [&](const std::wstring& text, const std::wstring& userData, int width,
                             const wchar_t* colour) {
    auto* button = new CButtonUI;
    button->SetUserData(userData.c_str());
    button->SetAttribute(L"text", text.c_str());
    button->SetAttribute(L"height", L"28");
    button->SetAttribute(L"padding", L"8,8,0,0");
    button->SetAttribute(L"normalimage", kButtonImage);
    button->SetAttribute(L"hotimage", kButtonHotImage);
    button->SetAttribute(L"pushedimage", kButtonHotImage);
    button->SetAttribute(L"xmltextcolor", colour);
    button->SetAttribute(L"xmlhottextcolor", L"THEME_COLOR_01");
    button->SetAttribute(L"xmlpushedtextcolor", L"THEME_COLOR_01");
    button->SetAttribute(L"borderround", L"13,13");
    button->SetAttribute(L"bkcolor", L"#FFF5F6F8");
    button->SetAttribute(L"hotbkcolor", L"#FFE8F1FE");
    button->SetFixedWidth(width);
    button->OnNotify += MakeDelegate(this, &CShowPolyphonicWnd::OnChoiceNotify);
    // The keys may stand on a choice rather than on the bubble: leaving it hides the bubble too.
    button->OnEvent += MakeDelegate(this, &CShowPolyphonicWnd::OnBubbleEvent);
    info->Add(button);
  };
  for (std::size_t i = 2; i < _link.parts.size(); ++i) {
    const std::wstring shown = PinyinNumberToToneMark(_link.parts[i]);
    const SIZE text = CRenderEngine::GetTextSize(&_pm, shown.c_str(), 0, DT_SINGLELINE, 0, false);
    const int width = std::min(static_cast<int>(text.cx) + 24, 80);
    addButton(shown, _link.parts[i], width, L"NEUTRAL_COLOR_02");
    buttonsWidth += width + 8;
  }
  addButton(L"取消", L"", 50, L"TRANS_COLOR_02");
  const RECT client = GetClientRect();
  const ReadingBubbleLayout layout =
      PlaceReadingBubble(_linkRect, buttonsWidth, static_cast<int>(client.Width()));
  bubble->SetFixedXY(SIZE{layout.bubble.left, layout.bubble.top});
  bubble->SetFixedWidth(static_cast<int>(layout.bubble.Width()));
  bubble->SetFixedHeight(static_cast<int>(layout.bubble.Height()));
  info->SetFixedWidth(layout.infoWidth);
  arrow->SetFixedXY(
      SIZE{layout.arrow.left - layout.bubble.left, layout.arrow.top - layout.bubble.top});
  if (!fromKeyboard) {
    // Opened by the pointer, the keys stand on no reading: the bubble holds them, and a press
    // outside it takes them and closes it.
    _pm.Navigator().HoldKeys(bubble);
    return;
  }
  // Opened from the keys: they go on in the bubble, on the reading the character has now.
  int current = 0;
  for (int i = 0; i < info->GetCount(); ++i) {
    const std::wstring reading = info->GetItemAt(i)->GetUserData().GetData();
    if (!reading.empty() && !_link.parts[1].empty() &&
        (reading == _link.parts[1] || PinyinNumberToToneMark(reading) == _link.parts[1])) {
      current = i;
    }
  }
  _pm.Navigator().HandKeysTo(info->GetItemAt(current), true);
}

bool CShowPolyphonicWnd::OnEscape() {
  if (!IsBubbleShown()) return BasePopWnd::OnEscape();
  HideReadingTip();
  _pm.Navigator().HandKeysTo(_text, false);
  return true;
}

bool CShowPolyphonicWnd::IsBubbleShown() const {
  CControlUI* bubble = const_cast<CPaintManagerUI&>(_pm).FindControl(L"hor_polyphonic_tip");
  return bubble && bubble->IsVisible();
}

void CShowPolyphonicWnd::HideReadingTip() {
  if (CControlUI* bubble = _pm.FindControl(L"hor_polyphonic_tip")) bubble->SetVisible(false);
}

bool CShowPolyphonicWnd::OnChoiceNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_CLICK && msg->sType != DUI_MSGTYPE_ITEMACTIVATE) return true;
  const std::wstring reading = msg->pSender->GetUserData().GetData();
  // The tone-marked form stands in the text, as it is shown on the button.
  ChooseReading(reading.empty() ? std::wstring() : std::wstring(msg->pSender->GetText()));
  return true;
}

void CShowPolyphonicWnd::ChooseReading(const std::wstring& reading) {
  _displayText = RewriteReadingLink(_displayText, _link, reading);
  RefreshText();
  HideReadingTip();
  // The keys go back to the character that was read out, for the next one.
  _pm.Navigator().HandKeysTo(_text, false);
}

bool CShowPolyphonicWnd::OnBubbleEvent(void* param) {
  auto* event = static_cast<TEventUI*>(param);
  if (event->Type != UIEVENT_KILLFOCUS || !GetHWND()) return true;
  // The control taking the focus is known only once the press that moved it is handled: a press
  // on one of the bubble's own buttons keeps the bubble.
  QTimer::singleShot(0, GetHWND(), [this] {
    CControlUI* info = _pm.FindControl(L"hor_tip_info");
    for (CControlUI* c = _pm.GetFocus(); c; c = c->GetParent()) {
      if (c->GetName() == L"hor_polyphonic_tip" || c == info) return;
    }
    HideReadingTip();
  });
  return true;
}

LRESULT CShowPolyphonicWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (uMsg == WM_KILLFOCUS) {
    HideReadingTip();
    return 0;
  }
  return BasePopWnd::HandleMessage(uMsg, wParam, lParam);
}
