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
#include "duilib/UIImageData.h"
#include "duilib/UIResources.h"
#include "duilib/UIWindowHost.h"
#include "platform/Unicode.h"

namespace DuiLib {

struct CPaintManagerUI::Impl {
  std::vector<INotifyUI*> notifiers;
  std::vector<IMessageFilterUI*> filters;
  std::unordered_map<std::wstring, CControlUI*> names;
  std::map<std::pair<CControlUI*, UINT>, std::unique_ptr<QTimer>> timers;
  std::map<int, QFont> fonts;
  QFont defaultFont;
  std::map<std::wstring, std::wstring> defaultAttributes;
  std::vector<CControlUI*> delayedCleanup;
  std::vector<TNotifyUI> asyncNotify;
  bool cleanupPosted = false;
  bool notifyPosted = false;
  // Callbacks queued on the loop check this before touching the manager.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // A window object may outlive its host widget, which is deleted once the window is destroyed.
  QPointer<QWidget> paintWindow;
  QMetaObject::Connection paintWindowGone;
  // The controls whose manager this is, in the tree or not (removed but kept, not yet added).
  std::unordered_set<CControlUI*> controls;
};

// ---------------------------------------------------------------------------------------------
// The window

CPaintManagerUI::CPaintManagerUI() : d(std::make_unique<Impl>()) {
  d->defaultFont = QFont(QStringLiteral("Noto Sans CJK SC"));
  d->defaultFont.setPixelSize(12);
}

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
    if (host->PaintManager() == this) host->SetPaintManager(nullptr);
  }
}

void CPaintManagerUI::ControlAttached(CControlUI* pControl) { d->controls.insert(pControl); }

void CPaintManagerUI::ControlDetached(CControlUI* pControl) { d->controls.erase(pControl); }

void CPaintManagerUI::DetachAllControls() {
  std::unordered_set<CControlUI*> controls;
  controls.swap(d->controls);
  for (CControlUI* c : controls) c->m_pManager = nullptr;
}

void CPaintManagerUI::Init(HWND hWnd, LPCTSTR) {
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
  }
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR name, int size, bool bold, bool underline,
                                     bool italic) {
  QFont f(QString::fromStdWString(name ? name : L""));
  f.setPixelSize(size > 0 ? size : 12);
  f.setBold(bold);
  f.setUnderline(underline);
  f.setItalic(italic);
  d->defaultFont = f;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::AddFont(int id, LPCTSTR name, int size, bool bold, bool underline,
                              bool italic) {
  QFont f(QString::fromStdWString(name ? name : L""));
  f.setPixelSize(size > 0 ? size : 12);
  f.setBold(bold);
  f.setUnderline(underline);
  f.setItalic(italic);
  d->fonts[id] = f;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultFontColor(DWORD c) {
  m_dwDefaultFontColor = c;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultDisabledColor(DWORD c) {
  m_dwDefaultDisabledColor = c;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::SetDefaultLinkFontColor(DWORD c) {
  m_dwDefaultLinkFontColor = c;
  ++UIResources::Get().serial;
}

void CPaintManagerUI::CopyFontsFrom(const CPaintManagerUI& other) {
  d->fonts = other.d->fonts;
  d->defaultFont = other.d->defaultFont;
  m_dwDefaultFontColor = other.m_dwDefaultFontColor;
  m_dwDefaultDisabledColor = other.m_dwDefaultDisabledColor;
  m_dwDefaultLinkFontColor = other.m_dwDefaultLinkFontColor;
  ++UIResources::Get().serial;
}

const QFont& CPaintManagerUI::GetFont(int index) const {
  auto it = d->fonts.find(index);
  return it == d->fonts.end() ? d->defaultFont : it->second;
}

namespace {

// "dir/name@2x.png" for "dir/name.png"; empty for a name without an extension.
CDuiString DoubleSizeName(const CDuiString& path) {
  const std::wstring& name = path;
  const size_t dot = name.find_last_of(L'.');
  const size_t slash = name.find_last_of(L"/\\");
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return {};
  return CDuiString(name.substr(0, dot) + L"@2x" + name.substr(dot));
}

bool LoadPixmap(const CDuiString& path, QPixmap& pix) {
  std::string bytes;
  QImage image;
  if (!CPaintManagerUI::LoadResourceFile(path, bytes) || !ReadImageData(bytes, path, image)) {
    return false;
  }
  pix = QPixmap::fromImage(std::move(image));
  return true;
}

}  // namespace

const QPixmap* CPaintManagerUI::GetImage(const CDuiString& path, double scale) {
  UIResources& r = UIResources::Get();
  const QString key = QString::fromStdString(CResourcePackage::NormalizePath(path));
  // Kept by the plain name, so that the many pictures without a double-size one cost a single
  // look-up per paint.
  if (scale > 1.0 && !r.absentDoubles.contains(key)) {
    // An icon enlarged to the screen's scale is soft beside text drawn at it.
    const CDuiString doubled = DoubleSizeName(path);
    const QString doubledKey = QString::fromStdString(CResourcePackage::NormalizePath(doubled));
    if (!doubledKey.isEmpty()) {
      auto it = r.images.find(doubledKey);
      if (it != r.images.end()) return &it.value();
      QPixmap pix;
      if (LoadPixmap(doubled, pix)) {
        pix.setDevicePixelRatio(2.0);
        return &r.images.insert(doubledKey, pix).value();
      }
    }
    r.absentDoubles.insert(key);
  }
  auto it = r.images.find(key);
  if (it != r.images.end()) return &it.value();
  QPixmap pix;
  if (!LoadPixmap(path, pix)) {
    // Still looked for at the next paint: a picture the program writes later (an avatar, an
    // advert) is shown once it is there.
    if (!r.missingImages.contains(key)) {
      r.missingImages.insert(key);
      LOG_WARN(L"DuiLib: image %ls cannot be loaded", path.c_str());
    }
    return nullptr;
  }
  r.missingImages.remove(key);
  return &r.images.insert(key, pix).value();
}

void CPaintManagerUI::RemoveImage(const CDuiString& path) {
  UIResources& r = UIResources::Get();
  for (const CDuiString& name : {path, DoubleSizeName(path)}) {
    const QString key = QString::fromStdString(CResourcePackage::NormalizePath(name));
    r.images.remove(key);
    r.missingImages.remove(key);
    r.absentDoubles.remove(key);
  }
  ++r.serial;
}

void CPaintManagerUI::RemoveAllImages() {
  UIResources& r = UIResources::Get();
  r.ForgetImages();
  ++r.serial;
}

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR controlName, LPCTSTR attrs) {
  d->defaultAttributes[controlName ? controlName : L""] = attrs ? attrs : L"";
}

CDuiString CPaintManagerUI::GetDefaultAttributeList(LPCTSTR controlName) const {
  auto it = d->defaultAttributes.find(controlName ? controlName : L"");
  return it == d->defaultAttributes.end() ? CDuiString() : CDuiString(it->second);
}

// ---------------------------------------------------------------------------------------------
// The control tree

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
  if (!pControl) return false;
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

// The shift and ctrl keys held, as a key event's wKeyState carries them (shift+F10 is the
// menu key's other way).
WORD KeyState() {
  const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
  WORD state = 0;
  if (held & Qt::ShiftModifier) state |= MK_SHIFT;
  if (held & Qt::ControlModifier) state |= MK_CONTROL;
  return state;
}

// Hook lists hold each hook once, in the order they were added.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* p) {
  if (!p || std::find(list.begin(), list.end(), p) != list.end()) return false;
  list.push_back(p);
  return true;
}

template <typename T>
bool RemoveOnce(std::vector<T*>& list, T* p) {
  auto it = std::find(list.begin(), list.end(), p);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

CControlUI* CollectNames(CControlUI* pThis, LPVOID pData) {
  auto* names = static_cast<std::unordered_map<std::wstring, CControlUI*>*>(pData);
  const CDuiString name = pThis->GetName();
  // The first control of a name wins, as a lookup from the root would find it.
  if (!name.IsEmpty()) names->emplace(name, pThis);
  return nullptr;
}

CControlUI* FindByPoint(CControlUI* pThis, LPVOID) { return pThis; }

CControlUI* FindControlByName(CControlUI* pThis, LPVOID pData) {
  return pThis->GetName() == static_cast<const wchar_t*>(pData) ? pThis : nullptr;
}

}  // namespace

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
  if (!pControl) return false;
  pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
  pControl->FindControl(CollectNames, &d->names, UIFIND_ALL);
  return true;
}

void CPaintManagerUI::NameChanged(CControlUI* pControl, const CDuiString& oldName) {
  auto it = d->names.find(oldName);
  if (it != d->names.end() && it->second == pControl) d->names.erase(it);
  if (!pControl->GetName().IsEmpty()) d->names.emplace(pControl->GetName(), pControl);
}

void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
  if (pControl == m_pEventClick) m_pEventClick = nullptr;
  if (pControl == m_pEventHover) m_pEventHover = nullptr;
  if (pControl == m_pFocus) m_pFocus = nullptr;
  if (pControl == m_pRoot && !m_bBeingDestroyed) m_pRoot = nullptr;
  KillTimer(pControl);
  const CDuiString name = pControl->GetName();
  if (!name.IsEmpty()) {
    auto it = d->names.find(name);
    if (it != d->names.end() && it->second == pControl) d->names.erase(it);
  }
  auto& q = d->asyncNotify;
  q.erase(std::remove_if(q.begin(), q.end(),
                         [pControl](const TNotifyUI& m) { return m.pSender == pControl; }),
          q.end());
}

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
  if (d->cleanupPosted) return;
  d->cleanupPosted = true;
  std::weak_ptr<bool> alive = d->alive;
  QTimer::singleShot(0, [this, alive]() {
    if (alive.expired() || !*alive.lock()) return;
    d->cleanupPosted = false;
    std::vector<CControlUI*> items;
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

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
  if (!pParent) pParent = m_pRoot;
  if (!pParent || !pstrName) return nullptr;
  return pParent->FindControl(FindControlByName, const_cast<wchar_t*>(pstrName), UIFIND_ALL);
}

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
  if (pControl == m_pFocus) {
    // The window itself may have taken the keys from the control's native field meanwhile (a
    // tool bar's button leaves the field the control's focus): the field takes them back,
    // without a second focus note.
    const bool nativeField =
        pControl && (pControl->GetInterface(L"Edit") || pControl->GetInterface(L"RichEdit"));
    if (nativeField && m_hWndPaint && m_hWndPaint->hasFocus()) {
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
    m_pFocus = nullptr;
    old->Event(event);
    SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
  }
  if (pControl && pControl->GetManager() == this && pControl->IsVisible() &&
      pControl->IsEnabled()) {
    m_pFocus = pControl;
    TEventUI event;
    event.Type = UIEVENT_SETFOCUS;
    event.pSender = pControl;
    pControl->Event(event);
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
    m_bUpdateNeeded = false;
    m_pRoot->SetPos(rc, true);
    if (m_bFirstLayout) {
      m_bFirstLayout = false;
      SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
    }
  }
}

void CPaintManagerUI::PaintTree(HDC hDC, const RECT& rcPaint) {
  UpdateLayout();
  if (m_pRoot) m_pRoot->Paint(hDC, rcPaint, nullptr);
  PaintFocusCue(hDC);
}

// ---------------------------------------------------------------------------------------------
// Notifications, timers, messages

bool CPaintManagerUI::AddNotifier(INotifyUI* p) { return AddOnce(d->notifiers, p); }

bool CPaintManagerUI::RemoveNotifier(INotifyUI* p) { return RemoveOnce(d->notifiers, p); }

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
  if (m_bHandlingKey) msg.bFromKeyboard = true;
  msg.ptMouse = {};
  if (m_hWndPaint) {
    const QPoint p = m_hWndPaint->mapFromGlobal(QCursor::pos());
    msg.ptMouse = {p.x(), p.y()};
  }
  if (bAsync) {
    d->asyncNotify.push_back(msg);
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
    if (!msg.pSender->OnNotify(&msg)) return;
    if (alive.expired()) return;
  }
  const std::vector<INotifyUI*> notifiers = d->notifiers;
  for (INotifyUI* n : notifiers) {
    if (alive.expired()) return;
    if (std::find(d->notifiers.begin(), d->notifiers.end(), n) == d->notifiers.end()) continue;
    n->Notify(msg);
  }
}

void CPaintManagerUI::FlushAsyncNotify() {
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
  for (CControlUI* c = FindControl(pt); c; c = c->GetParent()) {
    if (!c->GetToolTip().IsEmpty()) return c->GetToolTip();
  }
  return {};
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
  lRes = 0;
  for (IMessageFilterUI* f : std::vector<IMessageFilterUI*>(d->filters)) {
    bool handled = false;
    const LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
      lRes = r;
      return true;
    }
  }
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  std::weak_ptr<bool> alive = d->alive;
  switch (uMsg) {
    case WM_PAINT: {
      UIWindowHost* host = UIWindowHost::From(m_hWndPaint);
      if (!host || !host->Painter()) return false;
      const QRect clip = host->Painter()->clipBoundingRect().toAlignedRect();
      RECT rc{clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()};
      if (clip.isEmpty()) rc = {0, 0, host->width(), host->height()};
      PaintTree(host->Painter(), rc);
      return true;
    }
    case WM_SIZE:
      if (m_pFocus) {
        TEventUI event;
        event.Type = UIEVENT_WINDOWSIZE;
        event.pSender = m_pFocus;
        m_pFocus->Event(event);
      }
      m_bUpdateNeeded = true;
      UpdateLayout();
      return false;
    case WM_MOUSEMOVE: {
      UpdateLayout();
      CControlUI* hit = FindControl(pt);
      if (!m_pEventClick || !m_bMouseCapture) SetHover(hit, pt);
      if (alive.expired()) return true;
      CControlUI* target = m_pEventClick && m_bMouseCapture ? m_pEventClick : m_pEventHover;
      if (!target) return false;
      TEventUI event;
      event.Type = UIEVENT_MOUSEMOVE;
      event.pSender = target;
      event.ptMouse = pt;
      event.wParam = wParam;
      event.lParam = lParam;
      target->Event(event);
      if (alive.expired() || !m_pEventHover) return true;
      TEventUI cursor;
      cursor.Type = UIEVENT_SETCURSOR;
      cursor.pSender = m_pEventHover;
      cursor.ptMouse = pt;
      m_pEventHover->Event(cursor);
      return true;
    }
    case WM_MOUSELEAVE:
      if (!m_bMouseCapture) SetHover(nullptr, pt);
      return false;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      UpdateLayout();
      SetFocusCue(false);
      CControlUI* c = FindControl(pt);
      if (!c || !c->IsEnabled()) return false;
      if (uMsg != WM_RBUTTONDOWN) {
        if (c->IsClickFocus()) SetFocus(c);
        if (alive.expired()) return true;
        SetCapture();
        m_pEventClick = c;
      }
      TEventUI event;
      event.Type = uMsg == WM_LBUTTONDOWN     ? UIEVENT_BUTTONDOWN
                   : uMsg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK
                                              : UIEVENT_RBUTTONDOWN;
      event.pSender = c;
      event.ptMouse = pt;
      event.wParam = wParam;
      event.lParam = lParam;
      c->Event(event);
      return true;
    }
    case WM_LBUTTONUP: {
      ReleaseCapture();
      CControlUI* c = m_pEventClick;
      m_pEventClick = nullptr;
      if (!c) return false;
      TEventUI event;
      event.Type = UIEVENT_BUTTONUP;
      event.pSender = c;
      event.ptMouse = pt;
      event.wParam = wParam;
      event.lParam = lParam;
      c->Event(event);
      return true;
    }
    case WM_RBUTTONUP: {
      CControlUI* c = FindControl(pt);
      if (!c) return false;
      TEventUI event;
      event.Type = UIEVENT_CONTEXTMENU;
      event.pSender = c;
      event.ptMouse = pt;
      c->Event(event);
      return true;
    }
    case WM_MOUSEWHEEL: {
      UpdateLayout();
      CControlUI* c = FindControl(pt);
      if (!c) return false;
      const int delta = static_cast<int16_t>(HIWORD(wParam));
      TEventUI event;
      event.Type = UIEVENT_SCROLLWHEEL;
      event.pSender = c;
      event.ptMouse = pt;
      event.wParam = MAKELPARAM(delta < 0 ? 1 : 0, 0);
      event.wKeyState = LOWORD(wParam);
      c->Event(event);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
      if (!m_pFocus) return false;
      const bool wasHandlingKey = m_bHandlingKey;
      m_bHandlingKey = true;
      const auto restore = qScopeGuard([this, alive, wasHandlingKey] {
        if (!alive.expired()) m_bHandlingKey = wasHandlingKey;
      });
      if (uMsg == WM_KEYDOWN && HandleGroupKey(static_cast<UINT>(wParam))) return true;
      TEventUI event;
      event.Type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN
                   : uMsg == WM_KEYUP ? UIEVENT_KEYUP
                                      : UIEVENT_CHAR;
      event.pSender = m_pFocus;
      event.chKey = static_cast<TCHAR>(wParam);
      event.wKeyState = KeyState();
      event.wParam = wParam;
      event.lParam = lParam;
      m_pFocus->Event(event);
      return true;
    }
    case WM_ACTIVATE:
      // The frame follows the window that has the keys: one left on the window a dialog
      // came over would show two focused controls at once.
      if (m_bFocusCue && m_pFocus) Invalidate();
      return false;
    case WM_DESTROY:
      m_bBeingDestroyed = true;
      RemoveAllTimers();
      return false;
    default:
      return false;
  }
}

}  // namespace DuiLib
