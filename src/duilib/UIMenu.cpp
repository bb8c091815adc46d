#include "duilib/UIMenu.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cwchar>

#include "duilib/UIDlgBuilder.h"
#include "duilib/UIListItem.h"
#include "duilib/UIRender.h"

namespace DuiLib {

CMenuElementUI::CMenuElementUI() { m_cxyFixed.cy = 32; }

LPCTSTR CMenuElementUI::GetClass() const { return L"MenuElementUI"; }

LPVOID CMenuElementUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"MenuElement") == 0) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}

void CMenuElementUI::PaintText(HDC hDC) {
  if (GetCount() > 0 || m_sText.IsEmpty()) return;
  const TListInfoUI fallback;
  const TListInfoUI* info = m_pOwner ? m_pOwner->GetListInfo() : &fallback;
  DWORD color = info->dwTextColor;
  if (m_bSelected && info->dwSelectedTextColor) {
    color = info->dwSelectedTextColor;
  } else if ((m_uButtonState & UISTATE_HOT) && info->dwHotTextColor) {
    color = info->dwHotTextColor;
  }
  if (color == 0 && m_pManager) color = m_pManager->GetDefaultFontColor();
  RECT rc = m_rcItem;
  rc.left += info->rcTextPadding.left;
  rc.right -= info->rcTextPadding.right;
  CRenderEngine::DrawText(hDC, m_pManager, rc, m_sText, color, info->nFont,
                          DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// ---------------------------------------------------------------------------------------------

CMenuWnd::CMenuWnd(CControlUI* pOwner, LPCTSTR xml)
    : m_sXml(xml ? xml : L""), m_pOwner(std::make_shared<CControlUI*>(pOwner)) {
  if (pOwner) {
    std::weak_ptr<CControlUI*> owner = m_pOwner;
    pOwner->OnDestroy += [owner](void*) {
      if (auto o = owner.lock()) *o = nullptr;
      return true;
    };
  }
}

POINT CMenuWnd::PlaceMenu(POINT pt, SIZE size, const RECT& rcWork) {
  POINT at = pt;
  if (at.x + size.cx > rcWork.right) at.x -= size.cx;
  if (at.y + size.cy > rcWork.bottom) at.y -= size.cy;
  at.x = std::max(at.x, rcWork.left);
  at.y = std::max(at.y, rcWork.top);
  return at;
}

CMenuWnd* CMenuWnd::ShowMenu(CControlUI* pOwner, LPCTSTR xml, POINT ptScreen, bool bByKeys) {
  auto* menu = new CMenuWnd(pOwner, xml);
  HWND parent = pOwner && pOwner->GetManager() ? pOwner->GetManager()->GetPaintWindow() : nullptr;
  if (!menu->Create(parent, L"菜单", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ptScreen.x,
                    ptScreen.y, 0, 0)) {
    delete menu;
    return nullptr;
  }
  SIZE size = menu->m_pm.GetInitSize();
  if (size.cx <= 0 || size.cy <= 0) size = {160, 120};
  QScreen* screen = QGuiApplication::screenAt(QPoint(ptScreen.x, ptScreen.y));
  if (!screen) screen = QGuiApplication::primaryScreen();
  RECT work{ptScreen.x, ptScreen.y, ptScreen.x + size.cx, ptScreen.y + size.cy};
  if (screen) {
    const QRect g = screen->availableGeometry();
    work = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  }
  const POINT at = PlaceMenu(ptScreen, size, work);
  // A Qt pop-up receives the clicks outside it, which close it.
  menu->m_hWnd->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  menu->m_hWnd->setGeometry(at.x, at.y, size.cx, size.cy);
  const SIZE round = menu->m_pm.GetRoundCorner();
  menu->SetRoundRegion(round.cx, round.cy);
  menu->ShowWindow(true, true);
  if (bByKeys) menu->m_pm.FocusFirstMenuItem(menu->m_pm.FindControl(L"menulist"));
  return menu;
}

LRESULT CMenuWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_CREATE: {
      m_pm.Init(m_hWnd);
      CDialogBuilder builder;
      CControlUI* root = builder.Create(m_sXml.c_str(), nullptr, nullptr, &m_pm);
      if (!root) return -1;
      m_pm.AttachDialog(root);
      m_pm.AddNotifier(this);
      return 0;
    }
    case WM_KEYDOWN:
      if (m_pm.HandleMenuKey(m_pm.FindControl(L"menulist"), static_cast<UINT>(wParam))) return 0;
      if (wParam == VK_ESCAPE) {
        Close(0);
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (!RECT{0, 0, m_hWnd->width(), m_hWnd->height()}.Contains(pt)) {
        Close(0);
        return 0;
      }
      break;
    }
    case WM_KILLFOCUS:
      Close(0);
      return 0;
    case WM_DESTROY:
      SendChoice();
      break;
    default:
      break;
  }
  LRESULT r = 0;
  if (m_pm.GetPaintWindow() && m_pm.MessageHandler(uMsg, wParam, lParam, r)) return r;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void CMenuWnd::Notify(TNotifyUI& msg) {
  if (msg.sType != DUI_MSGTYPE_ITEMCLICK || !msg.pSender) return;
  if (!msg.pSender->GetInterface(L"MenuElement")) return;
  auto* item = static_cast<IListItemUI*>(msg.pSender->GetInterface(L"ListItem"));
  m_pChosen = msg.pSender;
  m_iChosen = item ? item->GetIndex() : -1;
  Close(1);
}

void CMenuWnd::SendChoice() {
  CControlUI* owner = *m_pOwner;
  if (!m_pChosen || !owner || !owner->GetManager()) return;
  // Gone from the screen first: the owner's answer may open a window of its own.
  if (m_hWnd) m_hWnd->hide();
  CControlUI* chosen = m_pChosen;
  m_pChosen = nullptr;
  owner->GetManager()->SendNotify(owner, L"clickmenuitem", static_cast<WPARAM>(m_iChosen),
                                  reinterpret_cast<LPARAM>(chosen));
}

void CMenuWnd::OnFinalMessage(HWND) { delete this; }

}  // namespace DuiLib
