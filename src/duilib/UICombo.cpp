#include "duilib/UICombo.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cwchar>

#include "duilib/UIListRow.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "duilib/UIScrollBar.h"
#include "duilib/UITabStops.h"
#include "duilib/UIVerticalLayout.h"
#include "duilib/UIWindowHost.h"
#include "duilib/WindowWnd.h"

namespace DuiLib {

// The open drop-down: a pop-up window that borrows the combo's rows while it is shown and
// hands them back when it closes, so the rows keep one owner and one life.
class CComboWnd : public CWindowWnd, public INotifyUI {
 public:
  explicit CComboWnd(CComboUI* owner) : _owner(owner) {}

  // byKeys: the keys opened it, and its chosen row shows them at once.
  bool Open(bool byKeys) {
    CPaintManagerUI* opm = _owner->GetManager();
    if (!opm || !opm->GetPaintWindow()) return false;
    const RECT& rc = _owner->GetPos();
    const int cx = _owner->m_szDropBox.cx > 0 ? _owner->m_szDropBox.cx : rc.Width();
    int content = 2 * kInset;
    for (int i = 0; i < _owner->GetCount(); ++i) {
      CControlUI* c = _owner->CContainerUI::GetItemAt(i);
      if (c->IsVisible()) content += c->GetFixedHeight() > 0 ? c->GetFixedHeight() : 32;
    }
    const int cy = std::max(std::min(content, static_cast<int>(_owner->m_szDropBox.cy)), 8);
    QPoint at = opm->GetPaintWindow()->mapToGlobal(QPoint(rc.left, rc.bottom + 2));
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen && at.y() + cy > screen->availableGeometry().bottom()) {
      // No room below: open upwards, as native drop-downs do.
      at = opm->GetPaintWindow()->mapToGlobal(QPoint(rc.left, rc.top - 2 - cy));
    }
    if (!Create(opm->GetPaintWindow(), L"", WS_POPUP, WS_EX_TOOLWINDOW, at.x(), at.y(), cx, cy)) {
      return false;
    }
    // A Qt pop-up receives the clicks outside it, which close it below.
    m_hWnd->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_hWnd->setGeometry(at.x(), at.y(), cx, cy);
    const SIZE round = _owner->GetBorderRound();
    SetRoundRegion(round.cx, round.cy);
    // Qt spends Tab on its focus chain before any key handler sees it; the list takes it as
    // a key of its own.
    m_hWnd->installEventFilter(&_tabKeys);
    _walked = _owner->m_iCurSel;
    ShowWindow(true, true);
    if (byKeys) FrameWalkedRow();
    return true;
  }

  // Closes at once (the combo is going away); the rows go back first.
  void Release() {
    GiveBackRows();
    _owner = nullptr;
    DestroyWindow();
  }

  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    switch (uMsg) {
      case WM_CREATE: {
        _pm.Init(m_hWnd);
        _pm.CopyFontsFrom(*_owner->GetManager());
        _layout = new CVerticalLayoutUI;
        _layout->SetAutoDestroy(false);
        // The rows' text starts where the combo's own text does; that wins over keeping the
        // rows off the border when a skin's paddings leave no room for both.
        const long side =
            std::max(0L, _owner->m_rcTextPadding.left - _owner->m_ListInfo.rcTextPadding.left);
        _layout->SetInset({side, kInset, side, kInset});
        _layout->SetBkColor(0xFFFFFFFF);
        _layout->SetBorderColor(0xFFE3E5EA);
        _layout->SetBorderSize(1);
        _layout->SetBorderRound(_owner->GetBorderRound());
        _layout->EnableScrollBar(true);
        _pm.AttachDialog(_layout);
        _pm.AddNotifier(this);
        for (int i = 0; i < _owner->GetCount(); ++i) {
          _layout->Add(_owner->CContainerUI::GetItemAt(i));
        }
        return 0;
      }
      case WM_KEYDOWN:
        // The arrows walk the rows without choosing: the combo keeps the value it opened with
        // until Return, Tab or a click chooses, and Escape leaves it as it was.
        switch (wParam) {
          case VK_ESCAPE:
            Close(0);
            return 0;
          case VK_UP:
          case VK_DOWN:
            Walk(wParam == VK_UP ? -1 : 1);
            return 0;
          case VK_RETURN:
          case VK_TAB:
            Choose(static_cast<UINT>(wParam), KeyStateOf(lParam));
            return 0;
          case VK_F6:
            // The regions are the window's below: the list stays open over them.
            return 0;
          default:
            break;
        }
        break;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN: {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const RECT client{0, 0, m_hWnd->width(), m_hWnd->height()};
        if (!client.Contains(pt)) {
          Close(0);
          return 0;
        }
        break;
      }
      case WM_KILLFOCUS:
        Close(0);
        return 0;
      case WM_DESTROY:
        GiveBackRows();
        break;
      default:
        break;
    }
    LRESULT r = 0;
    if (_pm.GetPaintWindow() && _pm.MessageHandler(uMsg, wParam, lParam, r)) return r;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }

  // A click on a row chooses it (the row selects itself after this) and ends the drop-down.
  void Notify(TNotifyUI& msg) override {
    if (msg.sType == DUI_MSGTYPE_ITEMCLICK) Close(1);
  }

  LPCTSTR GetWindowClassName() const override { return L"ComboWnd"; }

 protected:
  void OnFinalMessage(HWND) override { delete this; }

 private:
  static constexpr int kInset = 4;

  // Tab is handed to the window as the key it is.
  class TabKeys : public QObject {
   public:
    explicit TabKeys(CComboWnd& wnd) : _wnd(wnd) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() != QEvent::KeyPress) return false;
      auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
      LPARAM param = KeyMessageParam(*key);
      if (key->key() == Qt::Key_Backtab) param |= MK_SHIFT;
      _wnd.SendMessage(WM_KEYDOWN, VK_TAB, param);
      return true;
    }

   private:
    CComboWnd& _wnd;
  };

  CControlUI* Row(int index) const {
    return _owner && index >= 0 && index < _owner->GetCount()
               ? _owner->CContainerUI::GetItemAt(index)
               : nullptr;
  }

  void Walk(int step) {
    if (!_owner) return;
    for (int i = _walked + step; i >= 0 && i < _owner->GetCount(); i += step) {
      CControlUI* row = Row(i);
      if (row->IsVisible() && row->IsEnabled()) {
        _walked = i;
        break;
      }
    }
    FrameWalkedRow();
  }

  // Return and Tab choose the row the keys are on; Tab then goes on from the combo, as it
  // would have with the list closed (shift+Tab back).
  void Choose(UINT key, WORD keyState) {
    CComboUI* owner = _owner;
    if (!owner) return;
    const int row = _walked;
    CPaintManagerUI* opm = owner->GetManager();
    QPointer<QWidget> ownerWindow = opm ? opm->GetPaintWindow() : nullptr;
    // Locals only once the choice is told: a page that rebuilds its rows then takes them back
    // from the list, which goes at once.
    Close(1);
    if (!opm) return;
    const CPaintManagerUI::KeyScope scope(*opm, keyState);
    if (row >= 0) owner->SelectItem(row);
    // The window may have gone on the choice (its manager with it).
    if (key == VK_TAB && ownerWindow && CWindowWnd::FromHWND(ownerWindow)) {
      opm->Navigator().NextTabStop((keyState & MK_SHIFT) == 0);
    }
  }

  // The row the keys are on is marked as a menu marks its row: framed by the window's
  // navigator and lit, scrolled into sight.
  void FrameWalkedRow() {
    CControlUI* row = Row(_walked);
    if (!row || row->GetManager() != &_pm) return;
    _pm.UpdateLayout();
    tabstops::ScrollIntoView(_layout, row);
    _pm.Navigator().FocusPopupRow(row);
  }

  void GiveBackRows() {
    if (!_owner) return;
    // The row a click or the keys left focused here would go back to the combo's window still
    // marked focused, a second focus beside that window's own, hidden and for good.
    _pm.SetFocus(nullptr);
    if (_layout) _layout->RemoveAll();
    CPaintManagerUI* opm = _owner->GetManager();
    for (int i = 0; i < _owner->GetCount(); ++i) {
      _owner->CContainerUI::GetItemAt(i)->SetManager(opm, _owner, false);
    }
    if (_owner->m_pWindow == this) _owner->m_pWindow = nullptr;
    _owner->m_uButtonState &= ~UISTATE_PUSHED;
    _owner->Invalidate();
    _owner = nullptr;
  }

  CComboUI* _owner;
  CPaintManagerUI _pm;
  CVerticalLayoutUI* _layout = nullptr;
  // The row the arrows reached: chosen only by Return or Tab.
  int _walked = -1;
  TabKeys _tabKeys{*this};
};

CComboUI::CComboUI() {
  m_cxyFixed.cy = 32;
  m_dwBackColor = 0xFFFFFFFF;
  m_dwBorderColor = 0xFFE3E5EA;
  m_nBorderSize = 1;
  // One pixel less than the combo's own text padding: the drop-down's rows sit inside its
  // one-pixel border and their text still starts where the combo's does.
  m_ListInfo.rcTextPadding = {9, 0, 9, 0};
}

CComboUI::~CComboUI() {
  if (m_pWindow) m_pWindow->Release();
}

LPCTSTR CComboUI::GetClass() const { return L"ComboUI"; }

LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Combo") == 0) return this;
  if (std::wcscmp(pstrName, L"IListOwner") == 0) return static_cast<IListOwnerUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

UINT CComboUI::GetControlFlags() const { return IsEnabled() ? 1u : 0u; }

HWND CComboUI::GetDropWindow() const { return m_pWindow ? m_pWindow->GetHWND() : nullptr; }

bool CComboUI::Activate() { return DropDown(false); }

bool CComboUI::DropDown(bool bByKeys) {
  if (!CControlUI::Activate() || m_pWindow) return false;
  m_pWindow = new CComboWnd(this);
  if (!m_pWindow->Open(bByKeys)) {
    delete m_pWindow;
    m_pWindow = nullptr;
    return false;
  }
  m_uButtonState |= UISTATE_PUSHED;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
  Invalidate();
  return true;
}

CDuiString CComboUI::GetText() const {
  CControlUI* c = m_iCurSel >= 0 ? CContainerUI::GetItemAt(m_iCurSel) : nullptr;
  return c ? c->GetText() : CDuiString();
}

bool CComboUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!pControl || !CContainerUI::AddAt(pControl, iIndex)) return false;
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex(iIndex);
  AdoptListRow(this, pControl, iIndex);
  return true;
}

bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  const int index = GetItemIndex(pControl);
  return index >= 0 && RemoveAt(index, bDoNotDestroy);
}

bool CComboUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  // The rows are lent to the open drop-down; take them back before changing them.
  if (m_pWindow) m_pWindow->Release();
  if (!CContainerUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  if (m_iCurSel == iIndex) {
    m_iCurSel = -1;
  } else if (m_iCurSel > iIndex) {
    --m_iCurSel;
  }
  Reindex(iIndex);
  Invalidate();
  return true;
}

void CComboUI::RemoveAll() {
  if (m_pWindow) m_pWindow->Release();
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
  Invalidate();
}

void CComboUI::Reindex(int from) {
  for (int i = std::max(from, 0); i < GetCount(); ++i) {
    if (auto* item =
            static_cast<IListItemUI*>(CContainerUI::GetItemAt(i)->GetInterface(L"ListItem"))) {
      item->SetIndex(i);
    }
  }
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus, bool bTriggerEvent) {
  if (iIndex == m_iCurSel) return true;
  const int old = m_iCurSel;
  if (old >= 0) {
    CControlUI* c = CContainerUI::GetItemAt(old);
    if (auto* item = static_cast<IListItemUI*>(c ? c->GetInterface(L"ListItem") : nullptr)) {
      item->Select(false, false);
    }
    m_iCurSel = -1;
  }
  CControlUI* c = iIndex >= 0 ? CContainerUI::GetItemAt(iIndex) : nullptr;
  auto* item = static_cast<IListItemUI*>(c ? c->GetInterface(L"ListItem") : nullptr);
  if (!item || !c->IsEnabled()) {
    Invalidate();
    return false;
  }
  m_iCurSel = iIndex;
  item->Select(true, false);
  if (bTakeFocus) SetFocus();
  Invalidate();
  if (bTriggerEvent && m_pManager) {
    m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, m_iCurSel, old);
  }
  return true;
}

void CComboUI::DoEvent(TEventUI& event) {
  if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
      if (IsEnabled()) Activate();
      return;
    case UIEVENT_BUTTONUP:
    case UIEVENT_MOUSEMOVE:
      return;
    case UIEVENT_MOUSEENTER:
      m_uButtonState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_UP && m_iCurSel > 0) {
        SelectItem(m_iCurSel - 1);
      } else if (event.chKey == VK_DOWN && m_iCurSel + 1 < GetCount()) {
        SelectItem(m_iCurSel + 1);
      } else if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
        DropDown(true);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      return;
    default:
      break;
  }
  CControlUI::DoEvent(event);
}

void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // The rows are laid out by the drop-down, never inside the combo.
  CControlUI::SetPos(rc, bNeedInvalidate);
}

void CComboUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  // The rows sit in the drop-down's window: moving the combo does not move them.
  CControlUI::Move(szOffset, bNeedInvalidate);
}

bool CComboUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  return CControlUI::DoPaint(hDC, rcPaint, pStopControl);
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_HITTEST) != 0) return CControlUI::FindControl(Proc, pData, uFlags);
  return CContainerUI::FindControl(Proc, pData, uFlags);
}

void CComboUI::PaintStatusImage(HDC hDC) {
  const CDuiString* image = &m_sNormalImage;
  if (!IsEnabled()) {
    image = &m_sDisabledImage;
  } else if ((m_uButtonState & UISTATE_PUSHED) && !m_sPushedImage.IsEmpty()) {
    image = &m_sPushedImage;
  } else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.IsEmpty()) {
    image = &m_sHotImage;
  }
  if (!image->IsEmpty() && DrawImage(hDC, *image)) return;
  if (!m_sNormalImage.IsEmpty()) return;
  // Without images: a chevron at the right end, pointing up while the list is open.
  const double cx = m_rcItem.right - 16.0;
  const double cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
  const double dy = (m_uButtonState & UISTATE_PUSHED) ? -2.5 : 2.5;
  QPainterPath path;
  path.moveTo(cx - 4.5, cy - dy);
  path.lineTo(cx, cy + dy);
  path.lineTo(cx + 4.5, cy - dy);
  hDC->save();
  hDC->setRenderHint(QPainter::Antialiasing);
  QPen pen(QColor::fromRgba(IsEnabled() ? m_dwArrowColor : 0xFFB8B8B9), 1.6);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  hDC->setPen(pen);
  hDC->drawPath(path);
  hDC->restore();
}

void CComboUI::PaintText(HDC hDC) {
  RECT rc = m_rcItem;
  rc.left += m_rcTextPadding.left;
  rc.right -= m_rcTextPadding.right;
  rc.top += m_rcTextPadding.top;
  rc.bottom -= m_rcTextPadding.bottom;
  DWORD color = IsEnabled() ? m_ListInfo.dwTextColor : 0xFFB8B8B9;
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  CRenderEngine::DrawText(hDC, m_pManager, rc, GetText(), color, m_ListInfo.nFont,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (SetListInfoAttribute(m_ListInfo, pstrName, pstrValue)) return;
  if (name == L"dropboxsize") {
    m_szDropBox = ParseSize(pstrValue);
  } else if (name == L"textpadding") {
    m_rcTextPadding = ParseRect(pstrValue);
  } else if (name == L"arrowcolor") {
    m_dwArrowColor = ParseColor(pstrValue);
  } else if (name == L"normalimage") {
    m_sNormalImage = pstrValue;
  } else if (name == L"hotimage") {
    m_sHotImage = pstrValue;
  } else if (name == L"pushedimage") {
    m_sPushedImage = pstrValue;
  } else if (name == L"disabledimage") {
    m_sDisabledImage = pstrValue;
  } else if (name == L"selectedid") {
    SelectItem(ParseInt(pstrValue), false, false);
  } else {
    CContainerUI::SetAttribute(pstrName, pstrValue);
  }
}

}  // namespace DuiLib
