/*
 * Keeps a scroll position between zero and a range, shows it as a thumb between two optional end
 * buttons, and turns mouse input into new positions. UpdateThumb derives the button and thumb
 * rectangles from the bar's rectangle, range and position; DoEvent hit-tests against those
 * rectangles and PaintStatusImage draws into them, so a change to any input has to be followed by
 * UpdateThumb. With an owner set, mouse scrolling is passed to the owner; without one, the bar
 * moves its own position. Either way a scroll notification goes out afterwards through the
 * manager, if there is one.
 */
#include "duilib/UIScrollBar.h"

#include <algorithm>
#include <cwchar>

#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

namespace {
// Least thumb length in pixels along the bar, unless the track itself is shorter.
constexpr int kMinThumb = 24;
// The order matches the indexes of TPartImages::state, which For() reads by number.
constexpr const wchar_t* kStates[4] = {L"normal", L"hot", L"pushed", L"disabled"};
}  // namespace

bool CScrollBarUI::TPartImages::IsEmpty() const {
  for (const CDuiString& s : state) {
    if (!s.IsEmpty()) return false;
  }
  return true;
}

// Falls back step by step: a disabled part without a disabled image goes on to the pushed, hot and
// normal ones. The result can still be empty, so callers test it before drawing.
const CDuiString& CScrollBarUI::TPartImages::For(UINT uState, bool bEnabled) const {
  if (!bEnabled && !state[3].IsEmpty()) return state[3];
  if ((uState & UISTATE_PUSHED) && !state[2].IsEmpty()) return state[2];
  // Testing the pushed bit here too gives a pressed part without a pushed image its hot one.
  if ((uState & (UISTATE_HOT | UISTATE_PUSHED)) && !state[1].IsEmpty()) return state[1];
  return state[0];
}

// Matches names built as part, state and "image": "thumbhotimage" sets state[1] of the thumb.
// False means the name is none of these, and SetAttribute then hands it to the base class.
bool CScrollBarUI::SetPartImage(const std::wstring& name, LPCTSTR pstrValue) {
  const std::pair<const wchar_t*, TPartImages*> parts[] = {{L"bk", &m_bkImages},
                                                           {L"button1", &m_button1Images},
                                                           {L"button2", &m_button2Images},
                                                           {L"thumb", &m_thumbImages},
                                                           {L"rail", &m_railImages}};
  for (const auto& [part, images] : parts) {
    for (int i = 0; i < 4; ++i) {
      if (name == std::wstring(part) + kStates[i] + L"image") {
        images->state[i] = pstrValue;
        // A first image can make a button appear, which shortens the track.
        if (images == &m_button1Images || images == &m_button2Images) UpdateThumb();
        Invalidate();
        return true;
      }
    }
  }
  return false;
}

// A negative setting means undecided: the button shows once it has an image for some state. Zero
// hides it and a positive value shows it, whatever the images.
bool CScrollBarUI::IsShowButton1() const {
  return m_nShowButton1 < 0 ? !m_button1Images.IsEmpty() : m_nShowButton1 > 0;
}

bool CScrollBarUI::IsShowButton2() const {
  return m_nShowButton2 < 0 ? !m_button2Images.IsEmpty() : m_nShowButton2 > 0;
}

CScrollBarUI::CScrollBarUI() {
  m_cxyFixed.cx = 8;
  m_cxyFixed.cy = 8;
}

LPCTSTR CScrollBarUI::GetClass() const { return L"ScrollBarUI"; }

LPVOID CScrollBarUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"ScrollBar") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void CScrollBarUI::SetHorizontal(bool bHorizontal) {
  m_bHorizontal = bHorizontal;
  NeedParentUpdate();
}

// The range is the largest position, not the content length. It is raised to at least zero first,
// because std::clamp needs its upper bound not below the lower one; a position beyond a shrunken
// range is pulled back.
void CScrollBarUI::SetScrollRange(int nRange) {
  m_nRange = std::max(nRange, 0);
  m_nScrollPos = std::clamp(m_nScrollPos, 0, m_nRange);
  UpdateThumb();
}

void CScrollBarUI::SetScrollPos(int nPos) {
  m_nScrollPos = std::clamp(nPos, 0, m_nRange);
  UpdateThumb();
}

void CScrollBarUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  UpdateThumb();
}

// Example: a vertical bar 200 high without buttons and with range 600 gets a thumb of 200 * 200 /
// 800 = 50, which leaves 150 of travel; position 300 puts it 75 below the top.
void CScrollBarUI::UpdateThumb() {
  RECT rc = m_rcItem;
  // The buttons are squares at the ends, as wide as the bar is thick.
  const long thickness = m_bHorizontal ? rc.Height() : rc.Width();
  const long length = m_bHorizontal ? rc.Width() : rc.Height();
  // Half the length at most, so that two buttons on a very short bar meet but don't overlap.
  const long button1 = IsShowButton1() ? std::min(thickness, length / 2) : 0;
  const long button2 = IsShowButton2() ? std::min(thickness, length / 2) : 0;
  if (m_bHorizontal) {
    m_rcButton1 = {rc.left, rc.top, rc.left + button1, rc.bottom};
    m_rcButton2 = {rc.right - button2, rc.top, rc.right, rc.bottom};
    rc.left += button1;
    rc.right -= button2;
  } else {
    m_rcButton1 = {rc.left, rc.top, rc.right, rc.top + button1};
    m_rcButton2 = {rc.left, rc.bottom - button2, rc.right, rc.bottom};
    rc.top += button1;
    rc.bottom -= button2;
  }
  const int track = m_bHorizontal ? rc.Width() : rc.Height();
  // The buttons took all the room: the thumb gets the empty rest.
  if (track <= 0) {
    m_rcThumb = rc;
    return;
  }
  // The track length stands for the visible part, so view + range is the whole content and the
  // thumb covers the visible share of it.
  const int view = track;
  int thumb = m_nRange > 0
                  ? static_cast<int>(static_cast<long long>(track) * view / (view + m_nRange))
                  : track;
  // The inner min keeps the lower bound within the track. With a track of 200 and range 10000 the
  // share is 3 pixels, raised to 24; on a track of 10 the thumb is 10.
  thumb = std::clamp(thumb, std::min(kMinThumb, track), track);
  const int travel = track - thumb;
  const int offset =
      m_nRange > 0 ? static_cast<int>(static_cast<long long>(travel) * m_nScrollPos / m_nRange) : 0;
  if (m_bHorizontal) {
    m_rcThumb = {rc.left + offset, rc.top, rc.left + offset + thumb, rc.bottom};
  } else {
    m_rcThumb = {rc.left, rc.top + offset, rc.right, rc.top + offset + thumb};
  }
  Invalidate();
}

// Clamps first, so callers may pass positions beyond either end.
void CScrollBarUI::ScrollOwnerTo(int nPos) {
  nPos = std::clamp(nPos, 0, m_nRange);
  if (m_pOwner) {
    // Reading the owner's position first keeps its other axis unchanged.
    SIZE sz = m_pOwner->GetScrollPos();
    if (m_bHorizontal) {
      sz.cx = nPos;
    } else {
      sz.cy = nPos;
    }
    m_pOwner->SetScrollPos(sz);
  } else {
    SetScrollPos(nPos);
  }
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, m_nScrollPos);
}

// An owner scrolls by its own line step; m_nLineSize counts only without one, where SetScrollPos
// stops the move at the ends.
void CScrollBarUI::LineBy(int nDirection) {
  if (m_pOwner) {
    if (m_bHorizontal) {
      nDirection < 0 ? m_pOwner->LineLeft() : m_pOwner->LineRight();
    } else {
      nDirection < 0 ? m_pOwner->LineUp() : m_pOwner->LineDown();
    }
  } else {
    SetScrollPos(m_nScrollPos + nDirection * m_nLineSize);
  }
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SCROLL, m_nScrollPos);
}

void CScrollBarUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    // The second press of a quick pair arrives as a double click; handling it alike makes fast
    // clicks on a button each count.
    case UIEVENT_DBLCLICK: {
      if (!IsEnabled()) return;
      if (IsShowButton1() && m_rcButton1.Contains(event.ptMouse)) {
        m_uButton1State |= UISTATE_PUSHED;
        LineBy(-1);
      } else if (IsShowButton2() && m_rcButton2.Contains(event.ptMouse)) {
        m_uButton2State |= UISTATE_PUSHED;
        LineBy(1);
      } else if (m_rcThumb.Contains(event.ptMouse)) {
        // The captured bit marks a drag. The mouse point and position saved here stay fixed until
        // the next press on the thumb.
        m_uThumbState |= UISTATE_CAPTURED | UISTATE_PUSHED;
        m_ptLastMouse = event.ptMouse;
        m_nLastScrollPos = m_nScrollPos;
      } else {
        // A press on the track pages towards the press.
        const int view = m_bHorizontal ? m_rcItem.Width() : m_rcItem.Height();
        const bool before =
            m_bHorizontal ? event.ptMouse.x < m_rcThumb.left : event.ptMouse.y < m_rcThumb.top;
        // A page is the full length of the bar: at position 300 on a bar 200 long, a press before
        // the thumb goes to 100.
        ScrollOwnerTo(m_nScrollPos + (before ? -view : view));
      }
      return;
    }
    case UIEVENT_BUTTONUP:
      m_uThumbState &= ~(UISTATE_CAPTURED | UISTATE_PUSHED);
      m_uButton1State &= ~UISTATE_PUSHED;
      m_uButton2State &= ~UISTATE_PUSHED;
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE: {
      // Each part is hot while the mouse is over it.
      const auto hot = [&event](UINT& state, const RECT& rc) {
        state = rc.Contains(event.ptMouse) ? (state | UISTATE_HOT) : (state & ~UISTATE_HOT);
      };
      hot(m_uButton1State, m_rcButton1);
      hot(m_uButton2State, m_rcButton2);
      Invalidate();
      if ((m_uThumbState & UISTATE_CAPTURED) == 0) return;
      const int track = m_bHorizontal ? m_rcItem.Width() : m_rcItem.Height();
      const int thumb = m_bHorizontal ? m_rcThumb.Width() : m_rcThumb.Height();
      const int travel = track - thumb;
      // A thumb that fills the bar can't be dragged, and the division below needs a travel above
      // zero.
      if (travel <= 0) return;
      const int moved =
          m_bHorizontal ? event.ptMouse.x - m_ptLastMouse.x : event.ptMouse.y - m_ptLastMouse.y;
      // Measured from the press rather than the previous move, so rounding doesn't add up. With
      // travel 150 and range 600, 30 pixels move the position by 120.
      ScrollOwnerTo(m_nLastScrollPos +
                    static_cast<int>(static_cast<long long>(moved) * m_nRange / travel));
      return;
    }
    case UIEVENT_MOUSEENTER:
      // The thumb turns hot as soon as the mouse is anywhere on the bar, unlike the buttons, which
      // follow the mouse move.
      m_uThumbState |= UISTATE_HOT;
      m_uBkState |= UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_MOUSELEAVE:
      // The captured bit stays, so a drag goes on after the mouse has left.
      m_uThumbState &= ~UISTATE_HOT;
      m_uBkState &= ~UISTATE_HOT;
      m_uButton1State &= ~UISTATE_HOT;
      m_uButton2State &= ~UISTATE_HOT;
      Invalidate();
      return;
    case UIEVENT_SCROLLWHEEL:
      // Without an owner the wheel does nothing here.
      if (m_pOwner) m_pOwner->DoEvent(event);
      return;
    default:
      CControlUI::DoEvent(event);
  }
}

void CScrollBarUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  if (name == L"thumbcolor") {
    m_dwThumbColor = ParseColor(pstrValue);
  } else if (name == L"thumbhotcolor") {
    m_dwThumbHotColor = ParseColor(pstrValue);
  } else if (name == L"linesize") {
    SetLineSize(ParseInt(pstrValue));
  } else if (name == L"range") {
    SetScrollRange(ParseInt(pstrValue));
  } else if (name == L"value") {
    SetScrollPos(ParseInt(pstrValue));
  } else if (name == L"hor") {
    SetHorizontal(ParseBool(pstrValue));
  } else if (name == L"showbutton1" || name == L"showbutton2") {
    (name == L"showbutton1" ? m_nShowButton1 : m_nShowButton2) = ParseBool(pstrValue) ? 1 : 0;
    UpdateThumb();
  } else if (SetPartImage(name, pstrValue)) {
    // an image of one part in one state
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CScrollBarUI::PaintBkColor(HDC hDC) { CControlUI::PaintBkColor(hDC); }

void CScrollBarUI::PaintStatusImage(HDC hDC) {
  const bool enabled = IsEnabled();
  // The background counts as pushed while the thumb is held.
  const UINT bkState = m_uBkState | (m_uThumbState & UISTATE_PUSHED);
  if (const CDuiString& bk = m_bkImages.For(bkState, enabled); !bk.IsEmpty()) DrawImage(hDC, bk);
  if (IsShowButton1()) {
    const CDuiString& image = m_button1Images.For(m_uButton1State, enabled);
    if (!image.IsEmpty()) DrawImage(hDC, image, &m_rcButton1);
  }
  if (IsShowButton2()) {
    const CDuiString& image = m_button2Images.For(m_uButton2State, enabled);
    if (!image.IsEmpty()) DrawImage(hDC, image, &m_rcButton2);
  }
  // One thumb or rail image is enough to replace the coloured pill below. In this mode a bar with
  // nothing to scroll shows no thumb.
  if (!m_thumbImages.IsEmpty() || !m_railImages.IsEmpty()) {
    if (m_nRange <= 0) return;
    const CDuiString& thumb = m_thumbImages.For(m_uThumbState, enabled);
    if (!thumb.IsEmpty()) DrawImage(hDC, thumb, &m_rcThumb);
    // The grip: a square as thick as the bar, in the middle of the thumb.
    const CDuiString& rail = m_railImages.For(m_uThumbState, enabled);
    if (!rail.IsEmpty()) {
      // On a bar 8 wide, a thumb from 75 to 125 has its middle at 100 and its grip from 96 to 104.
      RECT grip = m_rcThumb;
      if (m_bHorizontal) {
        const long mid = (m_rcThumb.left + m_rcThumb.right) / 2;
        grip.left = mid - m_rcItem.Height() / 2;
        grip.right = grip.left + m_rcItem.Height();
      } else {
        const long mid = (m_rcThumb.top + m_rcThumb.bottom) / 2;
        grip.top = mid - m_rcItem.Width() / 2;
        grip.bottom = grip.top + m_rcItem.Width();
      }
      DrawImage(hDC, rail, &grip);
    }
    return;
  }
  // The captured bit keeps the hot colour during a drag that leaves the bar.
  const DWORD color =
      (m_uThumbState & (UISTATE_HOT | UISTATE_CAPTURED)) != 0 ? m_dwThumbHotColor : m_dwThumbColor;
  RECT thumb = m_rcThumb;
  // A little air on both sides keeps the thumb a pill inside its track.
  if (m_bHorizontal) {
    thumb.top += 1;
    thumb.bottom -= 1;
  } else {
    thumb.left += 1;
    thumb.right -= 1;
  }
  // Taken after the inset, so the rounding matches the narrowed thumb: 6 on a bar 8 thick.
  const int r = m_bHorizontal ? thumb.Height() : thumb.Width();
  CRenderEngine::FillRoundRect(hDC, thumb, r, r, color);
}

}  // namespace DuiLib
