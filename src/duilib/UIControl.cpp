/*
 * Implements the base control: it parses skin attributes into fields, keeps the rectangle the
 * layout gives it, routes events and paints itself in layers. SetAttribute turns text into typed
 * values through the parse helpers and hands them to the setters. Setters of look end in
 * Invalidate, which asks the manager for a repaint, while setters of size or place end in
 * NeedParentUpdate, because the parent has to lay its children out again. SetPos then stores the
 * resulting rectangle, which hit tests and painting read. The manager pointer may be null, so
 * requests to it are guarded and a control can be filled in before it is attached.
 */
#include "duilib/UIControl.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/Logger.h"

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

#include <QPainter>
#include <QPainterPath>

namespace DuiLib {

namespace {

// Keeps sums and differences of a few parsed numbers far inside a 32-bit long, the width that type
// has on Windows.
constexpr long kMaxCoordinate = 1000000;

long Bounded(long v) { return std::clamp(v, -kMaxCoordinate, kMaxCoordinate); }

// Commas count as blanks, so an empty field is skipped, not read as zero: "1,,2" yields 1 and then
// 2.
const wchar_t* SkipBlanks(const wchar_t* p) {
  while (*p == L' ' || *p == L'\t' || *p == L',') ++p;
  return p;
}

// Reads one number and moves the caller's pointer past it, so repeated calls walk a list. Where no
// number starts, wcstol returns 0 and the pointer stays put, so "10,x,5" read as a rectangle gives
// 10, 0, 0, 0. Values too large for a long saturate in wcstol and are then clamped.
long NextLong(const wchar_t*& p) {
  p = SkipBlanks(p);
  wchar_t* end = nullptr;
  const long v = std::wcstol(p, &end, 10);
  p = end ? end : p;
  return Bounded(v);
}

// NaN would pass through clamp unchanged, and converting it to long in KeepFloatPos would be
// undefined, so non-finite input becomes 0. With the limit of 100, a parent 1000000 wide gives at
// most 100000000, which still fits a 32-bit long.
double BoundedFraction(double v) { return std::isfinite(v) ? std::clamp(v, -100.0, 100.0) : 0.0; }

// Reads left, top, right and bottom in that order; missing trailing values become 0, so "0.5,0.5"
// gives 0.5, 0.5, 0, 0.
TPercentInfo ParsePercent(const wchar_t* p) {
  double v[4] = {0, 0, 0, 0};
  for (double& d : v) {
    p = SkipBlanks(p);
    wchar_t* end = nullptr;
    d = BoundedFraction(std::wcstod(p, &end));
    p = end ? end : p;
  }
  return {v[0], v[1], v[2], v[3]};
}

}  // namespace

int ParseInt(LPCTSTR value) {
  const wchar_t* p = value ? value : L"";
  return static_cast<int>(NextLong(p));
}

void LogUnknownAttribute(LPCTSTR controlClass, LPCTSTR name) {
  static std::mutex mutex;
  static std::set<std::wstring> seen;
  // The line break keeps the two parts apart: without it class "ab" with name "c" and class "a"
  // with name "bc" would share one key.
  std::wstring key = std::wstring(controlClass ? controlClass : L"") + L"\n" + (name ? name : L"");
  {
    // The lock covers just the shared set; it is released before the message is written.
    const std::lock_guard<std::mutex> lock(mutex);
    // A hostile skin may invent names without end: forget rather than grow.
    if (seen.size() >= 4096) seen.clear();
    if (!seen.insert(std::move(key)).second) return;
  }
  LOG_DEBUG(L"DuiLib: %ls has no attribute \"%ls\"", controlClass ? controlClass : L"",
            name ? name : L"");
}

// Missing values become 0, so a single number sets the left edge alone and is not spread over the
// four sides.
RECT ParseRect(LPCTSTR value) {
  RECT rc;
  const wchar_t* p = value ? value : L"";
  rc.left = NextLong(p);
  rc.top = NextLong(p);
  rc.right = NextLong(p);
  rc.bottom = NextLong(p);
  return rc;
}

SIZE ParseSize(LPCTSTR value) {
  SIZE sz;
  const wchar_t* p = value ? value : L"";
  sz.cx = NextLong(p);
  sz.cy = NextLong(p);
  return sz;
}

// Matches the exact text "true"; "True", "1" and null all give false.
bool ParseBool(LPCTSTR value) { return value && std::wcscmp(value, L"true") == 0; }

DWORD ParseColor(LPCTSTR value) {
  if (!value) return 0;
  const wchar_t* p = value;
  while (*p == L' ') ++p;
  if (*p == L'#') {
    ++p;
  } else if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
    p += 2;
  }
  wchar_t* end = nullptr;
  const unsigned long v = std::wcstoul(p, &end, 16);
  // The count of characters read, not the value, decides the format. "#FF8800" has 6 and becomes
  // the opaque 0xFFFF8800, "#80FF8800" has 8 and keeps its own alpha, and "#F80" has 3 and gives
  // 0.
  const size_t digits = end ? static_cast<size_t>(end - p) : 0;
  if (digits == 6) return 0xFF000000u | static_cast<DWORD>(v);
  if (digits == 8) return static_cast<DWORD>(v);
  return 0;
}

CControlUI::CControlUI() = default;

// Derived destructors have already run here, so OnDestroy handlers get an object that is only a
// CControlUI by now. They run before the manager is told to let go of it, while m_pManager is
// still set.
CControlUI::~CControlUI() {
  if (OnDestroy) OnDestroy(this);
  if (m_pManager) {
    m_pManager->ReapObjects(this);
    m_pManager->ControlDetached(this);
  }
}

void CControlUI::SetName(LPCTSTR pstrName) {
  // The old name is copied before the assignment because NameChanged is passed it, while the
  // control already carries the new one.
  const CDuiString old = m_sName;
  m_sName = pstrName;
  if (m_pManager && old != m_sName) m_pManager->NameChanged(this, old);
}

LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

LPVOID CControlUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"Control") == 0) return this;
  return nullptr;
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

// The old manager is told before the new one, and both calls happen before m_pManager changes.
// With the same manager this merely changes the parent. Init comes last so that DoInit and OnInit
// handlers can use both pointers; a control without a parent does not get Init from here.
void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  if (pManager != m_pManager) {
    if (m_pManager) m_pManager->ControlDetached(this);
    if (pManager) pManager->ControlAttached(this);
  }
  m_pManager = pManager;
  m_pParent = pParent;
  if (bInit && m_pParent) Init();
}

void CControlUI::SetText(LPCTSTR pstrText) {
  CDuiString text = pstrText;
  if (m_sText == text) return;
  m_sText = std::move(text);
  Invalidate();
}

void CControlUI::SetBkColor(DWORD c) {
  m_dwBackColor = c;
  Invalidate();
}

void CControlUI::SetBkColor2(DWORD c) {
  m_dwBackColor2 = c;
  Invalidate();
}

void CControlUI::SetBkImage(LPCTSTR pStrImage) {
  m_sBkImage = pStrImage;
  Invalidate();
}

void CControlUI::SetBorderColor(DWORD c) {
  m_dwBorderColor = c;
  Invalidate();
}

void CControlUI::SetBorderSize(int nSize) {
  m_nBorderSize = nSize;
  Invalidate();
}

void CControlUI::SetBorderRound(SIZE cxyRound) {
  m_cxyBorderRound = cxyRound;
  Invalidate();
}

void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // An inverted rectangle collapses to zero size at its left or top edge: left 50 with right 30
  // becomes 50 to 50.
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  // Both comparisons need the old rectangle, so they must come before m_rcItem is overwritten.
  const bool sizeChanged = rc.Width() != m_rcItem.Width() || rc.Height() != m_rcItem.Height();
  const bool moved = !(rc == m_rcItem);
  // The area being left is invalidated here and the new one further down; without this call the
  // old picture could remain on screen.
  if (bNeedInvalidate && m_pManager && moved) m_pManager->Invalidate(m_rcItem);
  m_rcItem = rc;
  m_bUpdateNeeded = false;
  if (m_bFloat && m_pParent) KeepFloatPos();
  if (bNeedInvalidate) Invalidate();
  // The callbacks come last so that handlers read the new rectangle. A pure move raises
  // OnPosChanged alone; a resize raises OnSize first and then OnPosChanged.
  if (sizeChanged && OnSize) OnSize(this);
  if (moved && OnPosChanged) OnPosChanged(this);
}

void CControlUI::KeepFloatPos() {
  // The parent places a float child from its "pos" at every layout: a place given by code is
  // written back into it, or the next layout would put the skin's place back. The parent's own
  // placement gives back the same values.
  const RECT parent = m_pParent->GetPos();
  const double width = static_cast<double>(parent.Width());
  const double height = static_cast<double>(parent.Height());
  const long left = parent.left + static_cast<long>(width * m_piFloatPercent.left);
  const long top = parent.top + static_cast<long>(height * m_piFloatPercent.top);
  const long right = parent.left + static_cast<long>(width * m_piFloatPercent.right);
  const long bottom = parent.top + static_cast<long>(height * m_piFloatPercent.bottom);
  // The size is what remains after the anchor points and the offset are taken out. In a parent
  // spanning 0 to 200 with left and right fractions of 0.5, both anchors are at 100; a control
  // from 80 to 120 gets offset -20 and width 120 - 100 + 20 = 40.
  m_cXY = {m_rcItem.left - left, m_rcItem.top - top};
  m_cxyFixed = {std::max(0L, m_rcItem.right - right - m_cXY.cx),
                std::max(0L, m_rcItem.bottom - bottom - m_cXY.cy)};
}

void CControlUI::Move(SIZE szOffset, bool bNeedInvalidate) {
  SetPos(m_rcItem.Offset(szOffset.cx, szOffset.cy), bNeedInvalidate);
}

void CControlUI::SetPadding(RECT rc) {
  m_rcPadding = rc;
  NeedParentUpdate();
}

void CControlUI::SetFixedXY(SIZE szXY) {
  m_cXY = szXY;
  NeedParentUpdate();
}

void CControlUI::SetFixedWidth(int cx) {
  // Negative sizes are ignored and the previous value stays; the other width and height setters do
  // the same.
  if (cx < 0) return;
  m_cxyFixed.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
  if (cy < 0) return;
  m_cxyFixed.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
  if (cx < 0) return;
  m_cxyMin.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMaxWidth(int cx) {
  if (cx < 0) return;
  m_cxyMax.cx = cx;
  NeedParentUpdate();
}

void CControlUI::SetMinHeight(int cy) {
  if (cy < 0) return;
  m_cxyMin.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetMaxHeight(int cy) {
  if (cy < 0) return;
  m_cxyMax.cy = cy;
  NeedParentUpdate();
}

void CControlUI::SetFloat(bool bFloat) {
  m_bFloat = bFloat;
  NeedParentUpdate();
}

void CControlUI::SetFloatPercent(TPercentInfo piFloatPercent) {
  m_piFloatPercent = piFloatPercent;
  NeedParentUpdate();
}

void CControlUI::SetVisible(bool bVisible) {
  if (m_bVisible == bVisible) return;
  // Visibility combines three flags, so the result is compared before and after: when another flag
  // already hides the control, changing this one needs no new layout. Focus is given up after the
  // flag has changed, so the navigator already sees the control as hidden.
  const bool wasVisible = IsVisible();
  m_bVisible = bVisible;
  if (m_bFocused && !bVisible && m_pManager) m_pManager->Navigator().Leaving(this);
  if (wasVisible != IsVisible()) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool bVisible) {
  m_bInternVisible = bVisible;
  if (!bVisible && m_bFocused && m_pManager) m_pManager->Navigator().Leaving(this);
}

void CControlUI::SetSearcherVisible(bool bVisible) {
  if (m_bSearcherVisible == bVisible) return;
  m_bSearcherVisible = bVisible;
  NeedParentUpdate();
}

void CControlUI::SetEnabled(bool bEnable) {
  if (m_bEnabled == bEnable) return;
  m_bEnabled = bEnable;
  Invalidate();
}

void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }

void CControlUI::SetFocus() {
  if (m_pManager) m_pManager->SetFocus(this);
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  if ((uFlags & UIFIND_VISIBLE) != 0 && !IsVisible()) return nullptr;
  if ((uFlags & UIFIND_ENABLED) != 0 && !IsEnabled()) return nullptr;
  // With UIFIND_HITTEST pData must point to a POINT, as it is read as one here. The right and
  // bottom edges lie outside, so of two touching controls just one contains a point on their
  // shared edge.
  if ((uFlags & UIFIND_HITTEST) != 0 &&
      (!m_bMouseEnabled || !m_rcItem.Contains(*static_cast<POINT*>(pData)))) {
    return nullptr;
  }
  return Proc(this, pData);
}

void CControlUI::Invalidate() {
  // Told even while hidden: a picture kept of a hidden tile must not outlive its change.
  for (CControlUI* c = this; c; c = c->m_pParent) c->OnLookChanged();
  if (!IsVisible() || !m_pManager) return;
  m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedUpdate() {
  if (!IsVisible()) return;
  m_bUpdateNeeded = true;
  Invalidate();
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::NeedParentUpdate() {
  if (m_pParent) {
    m_pParent->NeedUpdate();
    // Needed beside NeedUpdate, which returns at once for a hidden parent: this call still sends
    // OnLookChanged up the chain.
    m_pParent->Invalidate();
  } else {
    NeedUpdate();
  }
  if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::Init() {
  DoInit();
  if (OnInit) OnInit(this);
}

// OnEvent handlers come first, and a false result keeps the event from DoEvent.
void CControlUI::Event(TEventUI& event) {
  if (OnEvent(&event)) DoEvent(event);
}

void CControlUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_SETFOCUS) {
    m_bFocused = true;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) {
    m_bFocused = false;
    Invalidate();
    return;
  }
  if (event.Type == UIEVENT_SETCURSOR) {
    if (m_pManager) m_pManager->SetCursor(UICURSOR_ARROW);
    return;
  }
  // Events not handled above climb from parent to parent through DoEvent, not Event, so the
  // OnEvent handlers of the parents are not run for them.
  if (m_pParent) m_pParent->DoEvent(event);
}

// Both strings must be non-null: the name goes straight into a view, and several branches hand the
// value to C string functions.
void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  // A view, as in every class's SetAttribute: each attribute of each control built is compared
  // with dozens of names down the class chain, and a copied string was made and measured anew
  // at every level.
  const std::wstring_view name = pstrName;
  if (name == L"pos") {
    // The four numbers are corners, stored as offset and size: "10,20,110,50" gives offset 10,20
    // and size 100 by 30.
    const RECT rc = ParseRect(pstrValue);
    SetFixedXY({rc.left, rc.top});
    SetFixedWidth(rc.right - rc.left);
    SetFixedHeight(rc.bottom - rc.top);
  } else if (name == L"padding") {
    SetPadding(ParseRect(pstrValue));
  } else if (name == L"bkcolor" || name == L"bkcolor1") {
    SetBkColor(ParseColor(pstrValue));
  } else if (name == L"bkcolor2") {
    SetBkColor2(ParseColor(pstrValue));
  } else if (name == L"bordercolor") {
    SetBorderColor(ParseColor(pstrValue));
  } else if (name == L"bordersize") {
    SetBorderSize(ParseInt(pstrValue));
  } else if (name == L"borderround") {
    SetBorderRound(ParseSize(pstrValue));
  } else if (name == L"bkimage") {
    SetBkImage(pstrValue);
  } else if (name == L"width") {
    SetFixedWidth(ParseInt(pstrValue));
  } else if (name == L"height") {
    SetFixedHeight(ParseInt(pstrValue));
  } else if (name == L"minwidth") {
    SetMinWidth(ParseInt(pstrValue));
  } else if (name == L"minheight") {
    SetMinHeight(ParseInt(pstrValue));
  } else if (name == L"maxwidth") {
    SetMaxWidth(ParseInt(pstrValue));
  } else if (name == L"maxheight") {
    SetMaxHeight(ParseInt(pstrValue));
  } else if (name == L"name") {
    SetName(pstrValue);
  } else if (name == L"text") {
    SetText(pstrValue);
  } else if (name == L"tooltip") {
    SetToolTip(pstrValue);
  } else if (name == L"userdata") {
    SetUserData(pstrValue);
  } else if (name == L"tag") {
    SetTag(static_cast<UINT_PTR>(std::wcstoull(pstrValue, nullptr, 10)));
  } else if (name == L"enabled") {
    SetEnabled(ParseBool(pstrValue));
  } else if (name == L"mouse") {
    SetMouseEnabled(ParseBool(pstrValue));
  } else if (name == L"tabgroup") {
    SetTabGroup(ParseBool(pstrValue));
  } else if (name == L"clickfocus") {
    SetClickFocus(pstrValue);
  } else if (name == L"keyregion") {
    SetKeyRegion(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  } else if (name == L"focusanchor") {
    SetFocusAnchor(pstrValue);
  } else if (name == L"visible") {
    SetVisible(ParseBool(pstrValue));
  } else if (name == L"float") {
    // A comma tells the two forms apart: "true" just switches floating on, while "0.5,0.5,0.5,0.5"
    // sets the fractions and implies floating.
    if (std::wcschr(pstrValue, L',') == nullptr) {
      SetFloat(ParseBool(pstrValue));
    } else {
      SetFloatPercent(ParsePercent(pstrValue));
      SetFloat(true);
    }
  } else {
    // GetClass is virtual, so the log names the actual class even when a derived class passes the
    // attribute down to here.
    LogUnknownAttribute(GetClass(), pstrName);
  }
}

// Parsing stops at the first malformed pair, and the pairs before it stay applied: in width="10"
// height=20 the width is set and the unquoted height ends the loop. There is no escape character,
// so a value holding one kind of quote must be wrapped in the other. Returns the control itself so
// that calls can be chained.
CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
  // name="value" pairs; the value may use " or ' quotes.
  const wchar_t* p = pstrList ? pstrList : L"";
  for (;;) {
    while (*p && std::iswspace(*p)) ++p;
    if (!*p) break;
    std::wstring name;
    while (*p && *p != L'=' && !std::iswspace(*p)) name += *p++;
    while (*p && std::iswspace(*p)) ++p;
    if (*p != L'=') break;
    ++p;
    while (*p && std::iswspace(*p)) ++p;
    const wchar_t quote = *p;
    if (quote != L'"' && quote != L'\'') break;
    ++p;
    std::wstring value;
    while (*p && *p != quote) value += *p++;
    if (*p != quote) break;
    ++p;
    SetAttribute(name.c_str(), value.c_str());
  }
  return this;
}

SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

bool CControlUI::Paint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  // Returns false without painting, which tells the caller that the stop control has been reached.
  if (pStopControl == this) return false;
  return DoPaint(hDC, rcPaint, pStopControl);
}

bool CControlUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
  // Stored before the layers are painted because DrawImage passes it on. The layers go from back
  // to front, so the border ends up over the text and images.
  m_rcPaint = rcPaint;
  PaintBkColor(hDC);
  PaintBkImage(hDC);
  PaintStatusImage(hDC);
  PaintText(hDC);
  PaintBorder(hDC);
  return true;
}

void CControlUI::PaintBkColor(HDC hDC) {
  // Colour 0 means that none is set.
  if (m_dwBackColor == 0) return;
  if (m_dwBackColor2 != 0) {
    CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
  } else if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    CRenderEngine::FillRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                 m_dwBackColor);
  } else {
    CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBackColor);
  }
}

void CControlUI::PaintBkImage(HDC hDC) {
  if (m_sBkImage.IsEmpty()) return;
  if (m_cxyBorderRound.cx <= 0 && m_cxyBorderRound.cy <= 0) {
    DrawImage(hDC, m_sBkImage);
    return;
  }
  // A picture keeps the control's round corners, as its colour does (a round portrait).
  QPainterPath round;
  // The border round holds corner diameters while Qt takes radii, hence the halves: a 40 by 40
  // control with a round of 40,40 gets radius 20 and becomes a circle.
  round.addRoundedRect(QRectF(m_rcItem.left, m_rcItem.top, m_rcItem.Width(), m_rcItem.Height()),
                       m_cxyBorderRound.cx / 2.0, m_cxyBorderRound.cy / 2.0);
  hDC->save();
  // Intersecting keeps any clip already set on the painter, where replacing it could let the image
  // draw outside the area being painted. The surrounding save and restore take the corner clip off
  // again before the later layers.
  hDC->setClipPath(round, Qt::IntersectClip);
  DrawImage(hDC, m_sBkImage);
  hDC->restore();
}

void CControlUI::PaintBorder(HDC hDC) {
  if (m_dwBorderColor == 0 || m_nBorderSize <= 0) return;
  if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0) {
    CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_cxyBorderRound.cx, m_cxyBorderRound.cy,
                                 m_nBorderSize, m_dwBorderColor);
  } else {
    CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, m_dwBorderColor);
  }
}

bool CControlUI::DrawImage(HDC hDC, const CDuiString& image, const RECT* dest) {
  // Without a destination the image fills the whole control.
  const RECT rc = dest ? *dest : m_rcItem;
  return CRenderEngine::DrawImageString(hDC, m_pManager, rc, m_rcPaint, image);
}

}  // namespace DuiLib
