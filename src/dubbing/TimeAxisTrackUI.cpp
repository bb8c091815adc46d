/*
 * Paints and hit-tests a track whose elements may overlap, without changing the order of its
 * items. The raised element is moved to the end of a temporary paint list and asked first in a hit
 * test. Both removal methods drop the raised pointer before the base class may destroy the
 * control.
 */
#include "dubbing/TimeAxisTrackUI.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include "dubbing/TimeAxisGeometry.h"

using namespace DuiLib;

namespace {

// The horizontal corner of the element images: what lies under it may show.
constexpr int kElementCorner = 6;

}  // namespace

LPCTSTR CTimeAxisTrackUI::GetClass() const { return L"TimeAxisTrackUI"; }

bool CTimeAxisTrackUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (GetItemAt(iIndex) == _raised) _raised = nullptr;
  return CHorizontalLayoutUI::RemoveAt(iIndex, bDoNotDestroy);
}

void CTimeAxisTrackUI::RemoveAll() {
  _raised = nullptr;
  CHorizontalLayoutUI::RemoveAll();
}

CControlUI* CTimeAxisTrackUI::FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) {
  const bool hitTest = (uFlags & UIFIND_HITTEST) != 0;
  // The track's own visibility, mouse setting and bounds are checked here because asking the
  // raised element directly bypasses the base class's checks.
  if (hitTest && _raised && IsVisible() && IsMouseChildEnabled() &&
      m_rcItem.Contains(*static_cast<POINT*>(pData))) {
    if (CControlUI* r = _raised->FindControl(Proc, pData, uFlags)) return r;
  }
  return CHorizontalLayoutUI::FindControl(Proc, pData, uFlags);
}

bool CTimeAxisTrackUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  const RECT clip{std::max(rcPaint.left, m_rcItem.left), std::max(rcPaint.top, m_rcItem.top),
                  std::min(rcPaint.right, m_rcItem.right),
                  std::min(rcPaint.bottom, m_rcItem.bottom)};
  if (clip.IsEmpty()) return true;
  CControlUI::DoPaint(hDC, rcPaint, pStopControl);
  std::vector<CControlUI*> order;
  order.reserve(m_items.size());
  for (CControlUI* c : m_items) {
    if (c != _raised) order.push_back(c);
  }
  if (_raised) order.push_back(_raised);
  std::vector<CControlUI*> inView;
  std::vector<timeaxis::Span> spans;
  for (CControlUI* c : order) {
    if (c == pStopControl) break;
    const RECT& rc = c->GetPos();
    // Touching the clip edge is not enough: with the clip starting at 100, an element ending at
    // 100 is skipped.
    if (!c->IsVisible() || rc.right <= clip.left || rc.left >= clip.right) continue;
    inView.push_back(c);
    spans.push_back({rc.left, rc.right});
  }
  hDC->save();
  hDC->setClipRect(QRect(clip.left, clip.top, clip.Width(), clip.Height()), Qt::IntersectClip);
  for (size_t i : timeaxis::VisibleSpans(spans, kElementCorner)) {
    inView[i]->Paint(hDC, clip, pStopControl);
  }
  hDC->restore();
  // False means the stop control is one of this track's items, so the caller has to stop painting
  // too.
  return pStopControl == nullptr ||
         std::find(m_items.begin(), m_items.end(), pStopControl) == m_items.end();
}
