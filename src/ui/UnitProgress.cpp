/*
 * Keeps the play, start and end positions as ratios of the total time and places the markers from
 * them. Times come in through TimeToRatio and mouse positions through OffsetRatio, and both end in
 * the ratio setters, which clamp or refuse the value, lay out again and notify when asked. The
 * ratios are kept even before Init has built the parts; Relayout does nothing until all five
 * exist. SetTotalTime must come before the other times, because it resets all three ratios.
 */
#include "ui/UnitProgress.h"

#include "duilib/UIContainer.h"
#include "duilib/UIDelegate.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"

CUnitProgress::CUnitProgress() = default;

CUnitProgress::~CUnitProgress() = default;

int64_t CUnitProgress::TimeToRatio(int64_t time, int64_t total) {
  if (time <= 0) return 0;
  // Time is above 0 and below total here, so a total of 0 never reaches the division. 2500 of
  // 10000 gives 25,000,000.
  if (time < total) return time * kFull / total;
  return kFull;
}

int64_t CUnitProgress::RatioToTime(int64_t ratio, int64_t total) {
  if (ratio <= 0) return 0;
  // The two divisions together divide by kFull: 25,000,000 of 10000 gives 2500 again.
  if (ratio < kFull) return total * ratio / 100 / 1000000;
  return total;
}

int64_t CUnitProgress::RatioToTime(int64_t ratio) const { return RatioToTime(ratio, _total); }

int64_t CUnitProgress::RatioOffset(int64_t ratio, int64_t width) {
  return ratio * width / 100 / 1000000;
}

bool CUnitProgress::OffsetRatio(int64_t offset, int64_t width, int64_t& ratio) {
  // A bar narrower than its markers has no track to point at.
  if (width <= 0) return false;
  // The result is not limited: an offset left of the track gives a negative ratio, one past its
  // end more than kFull. The setters deal with both.
  ratio = offset * kFull / width;
  return true;
}

void CUnitProgress::SetTotalTime(int64_t total) {
  _total = total;
  // Set directly, so the old markers cannot clamp or refuse the new values and no notification
  // goes out.
  _playRatio = 0;
  _startRatio = 0;
  _endRatio = kFull;
  Relayout();
}

void CUnitProgress::SetPlayTime(int64_t time) { SetPlayRatio(TimeToRatio(time, _total), false); }

void CUnitProgress::SetEndTime(int64_t time) {
  SetEndRatio(false, TimeToRatio(time, _total), false);
}

void CUnitProgress::ResetStart() { SetStartRatio(false, 0, false); }

void CUnitProgress::HideEndLine() {
  _startBounded = false;
  if (_endLine) _endLine->SetVisible(false);
  // The track gains the 6 pixels kept for the end marker, from the next Relayout on.
  _rightMargin = 0;
  if (_background) _background->SetPadding(DuiLib::RECT{6, 5, 0, 0});
}

bool CUnitProgress::SetPlayRatio(int64_t ratio, bool notify) {
  if (ratio < _startRatio) ratio = _startRatio;
  if (ratio > _endRatio) ratio = _endRatio;
  // False also tells SetStartRatio and SetEndRatio that no layout has run.
  if (ratio == _playRatio) return false;
  _playRatio = ratio;
  Relayout();
  if (notify && m_pManager) m_pManager->SendNotify(this, L"my_change_play_progress", 0, 0);
  return true;
}

bool CUnitProgress::SetStartRatio(bool notify, int64_t ratio, bool movePlay) {
  if (ratio < 0 || ratio > kFull) return false;
  if (_startBounded && ratio >= _endRatio) return false;
  if (ratio == _startRatio) return false;
  _startRatio = ratio;
  // The new start is stored first because SetPlayRatio clamps to it. That call lays out only if
  // the play marker moves; otherwise the start marker still needs its own Relayout. The play
  // notification precedes the start one.
  if (!movePlay || !SetPlayRatio(_startRatio, notify)) Relayout();
  if (notify && m_pManager) m_pManager->SendNotify(this, L"my_change_start_progress", 0, 0);
  return true;
}

bool CUnitProgress::SetEndRatio(bool notify, int64_t ratio, bool movePlay) {
  if (ratio < 0 || ratio > kFull) return false;
  if (_endBounded && ratio <= _startRatio) return false;
  if (ratio == _endRatio) return false;
  _endRatio = ratio;
  if (!movePlay || !SetPlayRatio(_endRatio, notify)) Relayout();
  if (notify && m_pManager) m_pManager->SendNotify(this, L"my_change_end_progress", 0, 0);
  return true;
}

void CUnitProgress::Init() {
  CVerticalLayoutUI::Init();
  // Without a manager _built stays false, so a later Init can still build; after that the parts
  // are never added twice.
  if (_built || !m_pManager) return;
  _built = true;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root =
      builder.Create(L"MainWnd\\body\\unit_progress.xml", nullptr, nullptr, m_pManager);
  if (!root) return;
  if (!root->GetInterface(L"Container")) {
    // Not yet added to this layout, so nothing else would free it.
    delete root;
    return;
  }
  // Must precede the lookups, which search below this control.
  Add(root);
  _background = m_pManager->FindSubControlByName(this, L"ctrl_bkimage");
  _fill = m_pManager->FindSubControlByName(this, L"ctrl_foreimage");
  _playLine = m_pManager->FindSubControlByName(this, L"ctrl_play_line");
  _startLine = m_pManager->FindSubControlByName(this, L"ctrl_start_line");
  _endLine = m_pManager->FindSubControlByName(this, L"ctrl_end_line");
  for (DuiLib::CControlUI* part : {_background, _fill, _playLine, _startLine, _endLine}) {
    if (part) part->OnEvent += DuiLib::MakeDelegate(this, &CUnitProgress::OnPartEvent);
  }
  if (_playLine) _playLine->OnSize += DuiLib::MakeDelegate(this, &CUnitProgress::OnPlayLineSize);
}

bool CUnitProgress::OnPlayLineSize(void*) {
  Relayout();
  return true;
}

void CUnitProgress::SetPos(DuiLib::RECT rc, bool bNeedInvalidate) {
  // The base class lays out the children its own way, so the markers are placed after it.
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  Relayout();
}

void CUnitProgress::DoEvent(DuiLib::TEventUI& event) {
  if (event.Type == kRelayoutEvent && event.wParam == static_cast<DuiLib::WPARAM>(kRelayoutEvent)) {
    Relayout();
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

// The distance the play marker's left edge can travel, hence its own width is taken off. A bar
// from 0 to 212 with both margins 6 and a marker 10 wide has a track of 190. A very narrow bar
// gives zero or less, which OffsetRatio refuses.
int CUnitProgress::TrackWidth() const {
  const DuiLib::RECT& rc = GetPos();
  const int playWidth = _playLine ? _playLine->GetFixedWidth() : 0;
  return rc.right - _rightMargin - _leftMargin - rc.left - playWidth;
}

void CUnitProgress::Relayout() {
  if (!_background || !_fill || !_playLine || !_startLine || !_endLine) return;
  const DuiLib::RECT rc = GetPos();
  if (rc.right <= 0 || rc.bottom <= 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
  const int64_t width = TrackWidth();
  const int playWidth = _playLine->GetFixedWidth();
  const auto place = [](DuiLib::CControlUI* c, int left, int top) {
    c->SetPos(DuiLib::RECT{left, top, left + c->GetFixedWidth(), top + c->GetFixedHeight()});
  };
  // The start and end markers frame the play marker. In the 212-pixel bar the start marker begins
  // at 0, the play marker moves from 6 to 196, and the end marker at full ratio stands at 6 + 190
  // + 10 = 206.
  place(_startLine, rc.left + static_cast<int>(RatioOffset(_startRatio, width)), rc.top + 5);
  place(_endLine,
        rc.left + _leftMargin + static_cast<int>(RatioOffset(_endRatio, width)) + playWidth,
        rc.top + 5);
  place(_playLine, rc.left + _leftMargin + static_cast<int>(RatioOffset(_playRatio, width)),
        rc.top);
  // Read after the play marker has been placed: the fill ends at its centre.
  const int fillRight = _playLine->GetPos().right - playWidth / 2;
  _fill->SetPos(DuiLib::RECT{rc.left + _leftMargin, rc.top + 5, fillRight,
                             rc.top + 5 + _fill->GetFixedHeight()});
  Invalidate();
}

bool CUnitProgress::OnPartEvent(void* param) {
  auto* event = static_cast<DuiLib::TEventUI*>(param);
  if (!event || !event->pSender) return true;
  DuiLib::CControlUI* sender = event->pSender;
  const auto ratioAtMouse = [this, event](int64_t& ratio) {
    // In that bar a mouse at 101 is 95 pixels along the track, which gives 50,000,000.
    return OffsetRatio(event->ptMouse.x - _leftMargin - GetPos().left, TrackWidth(), ratio);
  };
  switch (event->Type) {
    case DuiLib::UIEVENT_BUTTONDOWN: {
      if (sender == _background || sender == _fill) {
        int64_t ratio = 0;
        if (ratioAtMouse(ratio)) SetPlayRatio(ratio, true);
      } else {
        _dragged = sender == _playLine    ? Marker::Play
                   : sender == _startLine ? Marker::Start
                   : sender == _endLine   ? Marker::End
                                          : Marker::None;
        _dragging = _dragged != Marker::None;
      }
      return true;
    }
    case DuiLib::UIEVENT_MOUSEMOVE: {
      if (!_dragging) return true;
      int64_t ratio = 0;
      if (!ratioAtMouse(ratio)) return true;
      // Play stops at the start or end marker, while a start or end ratio out of range is refused
      // and that marker stays at its last accepted place.
      if (_dragged == Marker::Play) SetPlayRatio(ratio, true);
      if (_dragged == Marker::Start) SetStartRatio(true, ratio, true);
      if (_dragged == Marker::End) SetEndRatio(true, ratio, true);
      return true;
    }
    case DuiLib::UIEVENT_BUTTONUP:
      _dragging = false;
      _dragged = Marker::None;
      return true;
    case DuiLib::UIEVENT_SETCURSOR:
      if (m_pManager) {
        const bool sizing = sender == _startLine || sender == _endLine;
        const bool hand = sender == _background || sender == _fill || sender == _playLine;
        m_pManager->SetCursor(sizing ? DuiLib::UICURSOR_SIZEWE
                              : hand ? DuiLib::UICURSOR_HAND
                                     : DuiLib::UICURSOR_ARROW);
      }
      // False ends the event here, so the part's own handling does not replace the cursor just
      // set.
      return false;
    default:
      return true;
  }
}
