/*
 * Runs the control tree of one window: it attaches the tree, keeps an index of names, tracks
 * hover, click and focus, and passes cursor, capture and repaint requests to the host widget. A
 * tree enters through AttachDialog, which uses InitControls to hand it the manager and fill the
 * index; UpdateLayout then places it before PaintTree draws it. A control leaves through
 * ReapObjects, which clears the pointers held to it, while one that must outlast the current event
 * goes to AddDelayedCleanup.
 */
#include "duilib/UIManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/Logger.h"
#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIFocusNavigator.h"
#include "duilib/UIManagerImpl.h"
#include "duilib/UIResources.h"
#include "duilib/UITabStops.h"
#include "duilib/UIWindowHost.h"
#include "platform/Unicode.h"

namespace DuiLib {

// ---------------------------------------------------------------------------------------------
// The window

CPaintManagerUI::CPaintManagerUI()
    : d(std::make_unique<Impl>()), m_focus(std::make_unique<CFocusNavigator>(*this)) {
  d->defaultFont = QFont(QStringLiteral("Noto Sans CJK SC"));
  d->defaultFont.setPixelSize(12);
}

// The alive flag drops before anything else, so a cleanup timer still queued returns without
// touching the manager.
CPaintManagerUI::~CPaintManagerUI() {
  *d->alive = false;
  m_bBeingDestroyed = true;
  d->timers.clear();
  // The controls go with the manager, but their destructors run code of their own (a page
  // closing its players repaints, a control tells its notifiers): from here on they find no
  // manager. The window object owning this manager is half destroyed already, and its host
  // widget may be gone.
  DetachAllControls();
  for (CControlUI* c : d->delayedCleanup) delete c;
  d->delayedCleanup.clear();
  delete m_pRoot;
  m_pRoot = nullptr;
  // Anything attached again while the tree went.
  DetachAllControls();
  QObject::disconnect(d->paintWindowGone);
  if (UIWindowHost* host = UIWindowHost::From(d->paintWindow.data())) {
    // The host is told only if it still points here, since another manager may have been set on
    // the same window.
    if (host->PaintManager() == this) host->SetPaintManager(nullptr);
  }
}

void CPaintManagerUI::ControlAttached(CControlUI* pControl) { d->controls.insert(pControl); }

void CPaintManagerUI::ControlDetached(CControlUI* pControl) { d->controls.erase(pControl); }

void CPaintManagerUI::DetachAllControls() {
  std::unordered_set<CControlUI*> controls;
  // The swap leaves d->controls empty, so the destructor's second call finds just the controls
  // attached since the first.
  controls.swap(d->controls);
  for (CControlUI* c : controls) c->m_pManager = nullptr;
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR) {
  // The connection captures this without a context object, so Qt does not drop it when the manager
  // goes: it is cut here before a new one is made, and again in the destructor.
  QObject::disconnect(d->paintWindowGone);
  m_hWndPaint = hWnd;
  d->paintWindow = hWnd;
  // The host widget is deleted on the loop after its window is destroyed, and the window
  // object with this manager may be deleted later still: never a dangling window.
  if (hWnd) {
    d->paintWindowGone = QObject::connect(hWnd, &QObject::destroyed, [this, hWnd]() {
      if (m_hWndPaint == hWnd) m_hWndPaint = nullptr;
    });
  }
  if (UIWindowHost* host = UIWindowHost::From(hWnd)) host->SetPaintManager(this);
}

SIZE CPaintManagerUI::GetClientSize() const {
  if (!m_hWndPaint) return m_szInitWindowSize;
  return {m_hWndPaint->width(), m_hWndPaint->height()};
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
  // Kept even without a window, because GetClientSize then answers with it. A size such as 600 by
  // 0 is stored but does not resize the window.
  m_szInitWindowSize = {cx, cy};
  if (m_hWndPaint && cx > 0 && cy > 0) m_hWndPaint->resize(cx, cy);
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) { m_szRoundCorner = {cx, cy}; }

void CPaintManagerUI::SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"size") {
    const SIZE sz = ParseSize(pstrValue);
    SetInitSize(sz.cx, sz.cy);
  } else if (name == L"sizebox") {
    SetSizeBox(ParseRect(pstrValue));
  } else if (name == L"caption") {
    SetCaptionRect(ParseRect(pstrValue));
  } else if (name == L"roundcorner") {
    const SIZE sz = ParseSize(pstrValue);
    SetRoundCorner(sz.cx, sz.cy);
  } else if (name == L"bordercolor") {
    SetWindowBorderColor(ParseColor(pstrValue));
  } else if (name == L"mininfo") {
    const SIZE sz = ParseSize(pstrValue);
    SetMinInfo(sz.cx, sz.cy);
  } else if (name == L"maxinfo") {
    const SIZE sz = ParseSize(pstrValue);
    SetMaxInfo(sz.cx, sz.cy);
  } else if (name == L"defaultfontcolor") {
    SetDefaultFontColor(ParseColor(pstrValue));
  } else if (name == L"disabledfontcolor") {
    SetDefaultDisabledColor(ParseColor(pstrValue));
  } else if (name == L"linkfontcolor") {
    SetDefaultLinkFontColor(ParseColor(pstrValue));
  } else if (name == L"initfocus") {
    m_focus->SetInitialFocus(pstrValue);
  }
}

// ---------------------------------------------------------------------------------------------
// The control tree

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl) return false;
  // The focus is released while the old tree still exists, because SetFocus sends the losing
  // control an event and a notification. The names must be emptied before InitControls runs, since
  // an entry already present would win over a new control of that name.
  SetFocus(nullptr);
  m_pEventHover = m_pEventClick = nullptr;
  delete m_pRoot;
  d->names.clear();
  m_pRoot = pControl;
  m_bUpdateNeeded = true;
  m_bFirstLayout = true;
  return InitControls(pControl, nullptr);
}

namespace {

CControlUI* CollectNames(CControlUI* pThis, LPVOID pData) {
  auto* names = static_cast<std::unordered_map<std::wstring, CControlUI*>*>(pData);
  const CDuiString name = pThis->GetName();
  // The first control of a name wins, as a lookup from the root would find it.
  if (!name.IsEmpty()) names->emplace(name, pThis);
  // Null means no match, so the search goes on and the lookup doubles as a walk over the tree.
  return nullptr;
}

CControlUI* FindByPoint(CControlUI* pThis, LPVOID) { return pThis; }

CControlUI* FindControlByName(CControlUI* pThis, LPVOID pData) {
  return pThis->GetName() == static_cast<const wchar_t*>(pData) ? pThis : nullptr;
}

}  // namespace

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  // Without a parent given, the control keeps the one it already has.
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  pControl->FindControl(CollectNames, &d->names, UIFIND_ALL);
  return true;
}

// Call this once the control carries its new name. The old entry goes only if it belongs to this
// control: when two controls are named "ok" and the second is renamed, "ok" still finds the first.
// A new name already in the index stays with its present holder.
void CPaintManagerUI::NameChanged(CControlUI* pControl, const CDuiString& oldName) {
  auto it = d->names.find(oldName);
  if (it != d->names.end() && it->second == pControl) d->names.erase(it);
  if (!pControl->GetName().IsEmpty()) d->names.emplace(pControl->GetName(), pControl);
}

// Deals with this one control and not its children, which is why AddDelayedCleanup walks the
// subtree as well.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (pControl == m_pEventClick) m_pEventClick = nullptr;
  if (pControl == m_pEventHover) m_pEventHover = nullptr;
  if (pControl == m_pFocus) m_pFocus = nullptr;
  m_focus->Forget(pControl);
  if (pControl == m_pRoot && !m_bBeingDestroyed) m_pRoot = nullptr;
  KillTimer(pControl);
  const CDuiString name = pControl->GetName();
  if (!name.IsEmpty()) {
    auto it = d->names.find(name);
    if (it != d->names.end() && it->second == pControl) d->names.erase(it);
  }
  auto& q = d->asyncNotify;
  // Queued notifications from this control are dropped, or they would be delivered with a dead
  // sender.
  q.erase(std::remove_if(q.begin(), q.end(),
                         [pControl](const TNotifyUI& m) { return m.pSender == pControl; }),
          q.end());
}

// Takes ownership of the control: the caller must not delete it, and must hand it over only once.
void CPaintManagerUI::AddDelayedCleanup(CControlUI* pControl) {
  if (!pControl) return;
  // Forget it now (hover, focus, names), delete it once the current event is over.
  pControl->SetManager(this, nullptr, false);
  ReapObjects(pControl);
  pControl->FindControl(
      [](CControlUI* c, LPVOID pm) -> CControlUI* {
        static_cast<CPaintManagerUI*>(pm)->ReapObjects(c);
        return nullptr;
      },
      this, UIFIND_ALL);
  d->delayedCleanup.push_back(pControl);
  // One timer serves a whole batch: three controls handed over during one event are deleted by a
  // single call.
  if (d->cleanupPosted) return;
  d->cleanupPosted = true;
  std::weak_ptr<bool> alive = d->alive;
  QTimer::singleShot(0, [this, alive]() {
    // The timer can fire after the manager has gone, so the token is tested before any member is
    // used.
    if (alive.expired() || !*alive.lock()) return;
    d->cleanupPosted = false;
    std::vector<CControlUI*> items;
    // The list is swapped out before deleting, so a destructor that hands over another control
    // starts a new batch instead of changing the vector being walked.
    items.swap(d->delayedCleanup);
    for (CControlUI* c : items) delete c;
  });
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
  auto it = d->names.find(pstrName ? pstrName : L"");
  return it == d->names.end() ? nullptr : it->second;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
  if (!m_pRoot) return nullptr;
  return m_pRoot->FindControl(FindByPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

// Searches the tree and not the index, so it can reach a control whose name an earlier one
// elsewhere already holds. A null parent means the root.
CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName) return nullptr;
  return pParent->FindControl(FindControlByName, const_cast<wchar_t*>(pstrName), UIFIND_ALL);
}

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  if (pControl == m_pFocus) {
    // The window itself may have taken the keys from the control's native field meanwhile (a
    // tool bar's button leaves the field the control's focus): the field takes them back,
    // without a second focus note. Also while another window (a file dialog closing) has the
    // keys: the window's own widget would otherwise get them when it is activated again.
    if (tabstops::HasNativeField(pControl) && m_hWndPaint &&
        m_hWndPaint->window()->focusWidget() == m_hWndPaint) {
      TEventUI event;
      event.Type = UIEVENT_SETFOCUS;
      event.pSender = pControl;
      pControl->Event(event);
    }
    return;
  }
  if (m_pFocus) {
    TEventUI event;
    event.Type = UIEVENT_KILLFOCUS;
    event.pSender = pControl;
    CControlUI* old = m_pFocus;
    // Cleared before the event goes out, so a handler that calls SetFocus does not make the old
    // control lose the focus twice.
    m_pFocus = nullptr;
    old->Event(event);
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
  }
  // The old control has lost the focus by now, so a hidden, disabled or foreign control leaves the
  // window with none.
  if (pControl && pControl->GetManager() == this && pControl->IsVisible() &&
      pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    pControl->Event(event);
    m_focus->Focused(pControl);
    // The handlers above may have moved the focus on; the notification is sent only if this
    // control still has it.
    if (m_pFocus == pControl) SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
  }
}

void CPaintManagerUI::SetCapture() {
  m_bMouseCapture = true;
  if (m_hWndPaint) m_hWndPaint->grabMouse();
}

void CPaintManagerUI::ReleaseCapture() {
  m_bMouseCapture = false;
  if (m_hWndPaint) m_hWndPaint->releaseMouse();
}

void CPaintManagerUI::SetCursor(int cursor) {
  if (!m_hWndPaint) return;
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case UICURSOR_HAND:
      shape = Qt::PointingHandCursor;
      break;
    case UICURSOR_SIZEWE:
      shape = Qt::SizeHorCursor;
      break;
    case UICURSOR_SIZENS:
      shape = Qt::SizeVerCursor;
      break;
    case UICURSOR_IBEAM:
      shape = Qt::IBeamCursor;
      break;
    default:
      break;
  }
  if (m_hWndPaint->cursor().shape() != shape) m_hWndPaint->setCursor(shape);
}

void CPaintManagerUI::Invalidate() {
  if (m_hWndPaint) m_hWndPaint->update();
}

void CPaintManagerUI::Invalidate(const RECT& rcItem) {
  if (m_hWndPaint && !rcItem.IsEmpty()) {
    m_hWndPaint->update(rcItem.left, rcItem.top, rcItem.Width(), rcItem.Height());
  }
}

void CPaintManagerUI::UpdateLayout() {
  if (!m_pRoot) return;
  const SIZE client = GetClientSize();
  const RECT rc{0, 0, client.cx, client.cy};
  if (m_bUpdateNeeded || m_pRoot->IsUpdateNeeded() || !(m_pRoot->GetPos() == rc)) {
    // Reset before SetPos, so an update asked for during the layout stays pending for the next
    // call.
    m_bUpdateNeeded = false;
    m_pRoot->SetPos(rc, true);
    if (m_bFirstLayout) {
      // Reset before the notification, so a handler that causes another layout does not receive it
      // again for the same tree.
      m_bFirstLayout = false;
      SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
    }
  }
}

void CPaintManagerUI::PaintTree(HDC hDC, const RECT& rcPaint) {
  // Positions must be current before drawing, and the focus cue comes last so that it lies over
  // the controls.
  UpdateLayout();
  if (m_pRoot) m_pRoot->Paint(hDC, rcPaint, nullptr);
  m_focus->PaintCue(hDC);
}

}  // namespace DuiLib
