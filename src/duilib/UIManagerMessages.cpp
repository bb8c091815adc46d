/*
 * Translates the host window's messages into events for single controls, and carries what the
 * controls report back to the window. A message passes the filters first, then a handler per kind
 * picks the control under the pointer, the pressed one or the focused one and calls its Event.
 * Notifications go out at once or wait in a queue for the event loop, and control timers arrive as
 * events too. Hover, pressed control and capture are shared between the mouse handlers. Event
 * handlers may destroy the manager, so code that goes on after one checks a weak life token first.
 */
#include <QCursor>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "duilib/UIControl.h"
#include "duilib/UIFocusNavigator.h"
#include "duilib/UIManager.h"
#include "duilib/UIManagerImpl.h"
#include "duilib/UIRenderShared.h"
#include "duilib/UIWindowHost.h"

// The paint manager's traffic: notifications to the window's notifiers, control timers, and the
// window's messages turned into events for its controls.
namespace DuiLib {

using manager_detail::AddOnce;
using manager_detail::RemoveOnce;

namespace {

// A pointer event of the window's message for the control.
void SendPointerEvent(CControlUI* c, int type, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0) {
  TEventUI event;
  event.Type = type;
  event.pSender = c;
  event.ptMouse = pt;
  event.wParam = wParam;
  event.lParam = lParam;
  c->Event(event);
}

}  // namespace

bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return AddOnce(d->notifiers, p); }

bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return RemoveOnce(d->notifiers, p); }

// The previous key state is kept and put back at the end, so scopes can nest: a key handled inside
// another key's handler leaves the outer one's state as it was.
CPaintManagerUI::KeyScope::KeyScope(CPaintManagerUI& pm, WORD keyState)
    : m_pm(pm),
      m_alive(pm.AliveToken()),
      m_bWasHandling(pm.m_bHandlingKey),
      m_wWasKeyState(pm.m_wHandlingKeyState) {
  pm.m_bHandlingKey = true;
  pm.m_wHandlingKeyState = keyState;
}

CPaintManagerUI::KeyScope::~KeyScope() {
  // The key's handler may have destroyed the manager; m_pm then refers to nothing that can be
  // written to.
  if (m_alive.expired()) return;
  m_pm.m_bHandlingKey = m_bWasHandling;
  m_pm.m_wHandlingKeyState = m_wWasKeyState;
}

// Expires together with the manager's private state. Holders must keep it weak, since a shared
// copy would keep the token alive after the manager is gone.
std::weak_ptr<bool> CPaintManagerUI::AliveToken() const { return d->alive; }

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam,
                                 LPARAM lParam, bool bAsync) {
  TNotifyUI msg;
  msg.pSender = pControl;
  msg.sType = pstrMessage;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotify(msg, bAsync);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool bAsync) {
  // Stamped before queueing, so an asynchronous notification still tells that it came from a key
  // when it is delivered after the key scope has ended.
  if (m_bHandlingKey) {
    msg.bFromKeyboard = true;
    msg.wKeyState = m_wHandlingKeyState;
  }
  // Taken anew on each pass through here: a queued notification gets the pointer position at
  // delivery, not the one at posting.
  msg.ptMouse = {};
  if (m_hWndPaint) {
    const QPoint p = m_hWndPaint->mapFromGlobal(QCursor::pos());
    msg.ptMouse = {p.x(), p.y()};
  }
  if (bAsync) {
    d->asyncNotify.push_back(msg);
    // One posted callback serves the whole queue; later notifications just join it until the flush
    // resets the flag.
    if (!d->notifyPosted) {
      d->notifyPosted = true;
      std::weak_ptr<bool> alive = d->alive;
      QTimer::singleShot(0, [this, alive]() {
        if (alive.expired() || !*alive.lock()) return;
        FlushAsyncNotify();
      });
    }
    return;
  }
  // The sender's own handlers first, then the window's notifiers; a handler may close the
  // window, so the manager's life is checked between them.
  std::weak_ptr<bool> alive = d->alive;
  if (msg.pSender && msg.pSender->OnNotify) {
    // A handler that returns false ends the delivery, and the window's notifiers don't get the
    // message.
    if (!msg.pSender->OnNotify(&msg)) return;
    if (alive.expired()) return;
  }
  // The loop walks a copy because a notifier may add or remove others. One removed meanwhile is
  // skipped by the lookup below, and one added meanwhile first hears the next message.
  const std::vector<INotifyUI*> notifiers = d->notifiers;
  for (INotifyUI* n : notifiers) {
    if (alive.expired()) return;
    if (std::find(d->notifiers.begin(), d->notifiers.end(), n) == d->notifiers.end()) continue;
    n->Notify(msg);
  }
}

void CPaintManagerUI::FlushAsyncNotify() {
  // Flag and queue are reset before delivery, so that what a handler posts starts a new batch with
  // its own callback instead of growing the vector being walked.
  d->notifyPosted = false;
  std::vector<TNotifyUI> queue;
  queue.swap(d->asyncNotify);
  std::weak_ptr<bool> alive = d->alive;
  for (TNotifyUI& msg : queue) {
    if (alive.expired()) return;
    SendNotify(msg, false);
  }
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* p) { return AddOnce(d->filters, p); }

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* p) { return RemoveOnce(d->filters, p); }

// Control and id together name a timer: a second call with the same pair restarts the existing one
// with the new interval. It repeats until killed, and its callback holds the bare control pointer,
// so a control's timers must be killed before the control is deleted.
bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
  if (!pControl) return false;
  auto& slot = d->timers[{pControl, nTimerID}];
  if (!slot) {
    slot = std::make_unique<QTimer>();
    QObject::connect(slot.get(), &QTimer::timeout, [this, pControl, nTimerID]() {
      TEventUI event;
      event.Type = UIEVENT_TIMER;
      event.pSender = pControl;
      event.wParam = nTimerID;
      pControl->Event(event);
    });
  }
  slot->start(static_cast<int>(uElapse));
  return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
  auto it = d->timers.find({pControl, nTimerID});
  if (it == d->timers.end()) return false;
  // The timer may be the one whose signal is running now: stop it and delete it later.
  it->second->stop();
  // Ownership is given up first; otherwise erasing the entry would delete the timer on the spot.
  it->second.release()->deleteLater();
  d->timers.erase(it);
  return true;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
  for (auto it = d->timers.begin(); it != d->timers.end();) {
    if (it->first.first == pControl) {
      it->second->stop();
      it->second.release()->deleteLater();
      it = d->timers.erase(it);
    } else {
      ++it;
    }
  }
}

void CPaintManagerUI::RemoveAllTimers() {
  for (auto& [key, timer] : d->timers) {
    timer->stop();
    timer.release()->deleteLater();
  }
  d->timers.clear();
}

void CPaintManagerUI::SetHover(CControlUI* pNew, POINT pt) {
  if (pNew == m_pEventHover) return;
  CControlUI* old = m_pEventHover;
  // Set before the leave event, so a handler that asks or changes the hover meets the new state.
  // The enter event is sent only if the hover is still pNew after that.
  m_pEventHover = pNew;
  if (old) {
    TEventUI event;
    event.Type = UIEVENT_MOUSELEAVE;
    event.pSender = old;
    event.ptMouse = pt;
    old->Event(event);
  }
  if (pNew && m_pEventHover == pNew) {
    TEventUI event;
    event.Type = UIEVENT_MOUSEENTER;
    event.pSender = pNew;
    event.ptMouse = pt;
    pNew->Event(event);
  }
}

void CPaintManagerUI::DispatchEvent(TEventUI& event) {
  if (event.pSender) event.pSender->Event(event);
}

CDuiString CPaintManagerUI::GetToolTipAt(POINT pt) const {
  // The nearest control with a text wins, so a child without a tooltip shows its parent's.
  for (CControlUI* c = FindControl(pt); c; c = c->GetParent()) {
    if (!c->GetToolTip().IsEmpty()) return c->GetToolTip();
  }
  return {};
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  lRes = 0;
  // The first filter to report the message handled ends it, and its result becomes the answer. The
  // copy lets a filter change the list while it runs.
  for (IMessageFilterUI* f : std::vector<IMessageFilterUI*>(d->filters)) {
    bool handled = false;
    const LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  // Read as signed values, since a captured pointer can lie left of or above the window.
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (uMsg) {
    case WM_PAINT:
      return OnPaintMessage();
    case WM_SIZE:
      return OnSizeMessage();
    case WM_MOUSEMOVE:
      return OnMouseMoveMessage(pt, wParam, lParam);
    case WM_MOUSELEAVE:
      // During a capture the pressed control goes on getting the moves, so the hover stays as it
      // is.
      if (!m_bMouseCapture) SetHover(nullptr, pt);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return OnButtonDownMessage(uMsg, pt, wParam, lParam);
    case WM_LBUTTONUP:
      return OnButtonUpMessage(pt, wParam, lParam);
    case WM_RBUTTONUP:
      return OnContextMenuMessage(pt);
    case WM_MOUSEWHEEL:
      return OnWheelMessage(pt, wParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return OnKeyMessage(uMsg, wParam, lParam);
    case WM_ACTIVATE:
      m_focus->Activated(wParam != 0);
      return false;
    case WM_DESTROY:
      m_bBeingDestroyed = true;
      RemoveAllTimers();
      return false;
    default:
      return false;
  }
}

bool CPaintManagerUI::OnPaintMessage() {
  UIWindowHost* host = UIWindowHost::From(m_hWndPaint);
  if (!host || !host->Painter()) return false;
  // Rounded outwards to whole pixels: a clip from 10.4 to 30.6 becomes 10 to 31, so partly covered
  // pixels are painted as well.
  const QRect clip = host->Painter()->clipBoundingRect().toAlignedRect();
  RECT rc = render::ToRect(clip);
  // An empty clip stands for the whole widget.
  if (clip.isEmpty()) rc = {0, 0, host->width(), host->height()};
  PaintTree(host->Painter(), rc);
  return true;
}

bool CPaintManagerUI::OnSizeMessage() {
  if (m_pFocus) {
    TEventUI event;
    event.Type = UIEVENT_WINDOWSIZE;
    event.pSender = m_pFocus;
    m_pFocus->Event(event);
  }
  m_bUpdateNeeded = true;
  UpdateLayout();
  return false;
}

bool CPaintManagerUI::OnMouseMoveMessage(POINT pt, WPARAM wParam, LPARAM lParam) {
  std::weak_ptr<bool> alive = d->alive;
  UpdateLayout();
  CControlUI* hit = FindControl(pt);
  // While a pressed control holds the capture the hover is frozen and the moves go to that
  // control, even with the pointer over another one.
  if (!m_pEventClick || !m_bMouseCapture) SetHover(hit, pt);
  if (alive.expired()) return true;
  CControlUI* target = m_pEventClick && m_bMouseCapture ? m_pEventClick : m_pEventHover;
  if (!target) return false;
  SendPointerEvent(target, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
  if (alive.expired() || !m_pEventHover) return true;
  SendPointerEvent(m_pEventHover, UIEVENT_SETCURSOR, pt);
  return true;
}

bool CPaintManagerUI::OnButtonDownMessage(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
  std::weak_ptr<bool> alive = d->alive;
  UpdateLayout();
  CControlUI* c = FindControl(pt);
  if (!c || !c->IsEnabled()) return false;
  // A right press takes neither focus nor capture and records no pressed control; its release
  // looks up the control under the pointer again.
  if (uMsg != WM_RBUTTONDOWN) {
    m_focus->Clicked(c);
    if (alive.expired()) return true;
    SetCapture();
    m_pEventClick = c;
  }
  SendPointerEvent(c,
                   uMsg == WM_LBUTTONDOWN     ? UIEVENT_BUTTONDOWN
                   : uMsg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK
                                              : UIEVENT_RBUTTONDOWN,
                   pt, wParam, lParam);
  return true;
}

bool CPaintManagerUI::OnButtonUpMessage(POINT pt, WPARAM wParam, LPARAM lParam) {
  ReleaseCapture();
  CControlUI* c = m_pEventClick;
  // Cleared before the event, so its handler finds no press in progress, and nothing of the
  // manager is touched afterwards. The release goes to the control that was pressed, wherever the
  // pointer is now.
  m_pEventClick = nullptr;
  if (!c) return false;
  SendPointerEvent(c, UIEVENT_BUTTONUP, pt, wParam, lParam);
  return true;
}

bool CPaintManagerUI::OnContextMenuMessage(POINT pt) {
  CControlUI* c = FindControl(pt);
  if (!c) return false;
  SendPointerEvent(c, UIEVENT_CONTEXTMENU, pt);
  return true;
}

bool CPaintManagerUI::OnWheelMessage(POINT pt, WPARAM wParam) {
  UpdateLayout();
  CControlUI* c = FindControl(pt);
  if (!c) return false;
  // The high word is unsigned; the cast brings the sign back, so 65416 becomes -120.
  const int delta = static_cast<int16_t>(HIWORD(wParam));
  TEventUI event;
  event.Type = UIEVENT_SCROLLWHEEL;
  event.pSender = c;
  event.ptMouse = pt;
  // Only the direction is passed on, 1 for a negative delta and 0 otherwise: a delta of -240 gives
  // the same single event as -120.
  event.wParam = MAKELPARAM(delta < 0 ? 1 : 0, 0);
  event.wKeyState = LOWORD(wParam);
  c->Event(event);
  return true;
}

bool CPaintManagerUI::OnKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  // Ahead of the focus check, so F6 can bring the keys into a region when no control has them.
  // Shift reverses the direction.
  if (uMsg == WM_KEYDOWN && wParam == VK_F6) {
    return m_focus->NextRegion((KeyStateOf(lParam) & MK_SHIFT) == 0);
  }
  if (!m_pFocus) return false;
  // Lives until the return, so notifications sent by the group's key handling or by the control's
  // event are marked as coming from the keyboard.
  const KeyScope key(*this, KeyStateOf(lParam));
  // A key the group uses up doesn't reach the focused control as a key-down; its key-up and
  // character messages still do.
  if (uMsg == WM_KEYDOWN && m_focus->HandleGroupKey(static_cast<UINT>(wParam))) return true;
  TEventUI event;
  event.Type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN
               : uMsg == WM_KEYUP ? UIEVENT_KEYUP
                                  : UIEVENT_CHAR;
  event.pSender = m_pFocus;
  event.chKey = static_cast<TCHAR>(wParam);
  event.wKeyState = KeyStateOf(lParam);
  event.wParam = wParam;
  event.lParam = lParam;
  event.bFromKeyboard = true;
  m_pFocus->Event(event);
  return true;
}

}  // namespace DuiLib
