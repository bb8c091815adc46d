// The time axis's control tree, ruler, zoom and play head, its element operations and the
// element controls that follow the model.
#include "dubbing/TimeAxisUI.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cwchar>
#include <tuple>
#include <vector>

#include "dubbing/TimeAxisElementUI.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisTrackUI.h"
#include "duilib/UIManager.h"
#include "duilib/UIRender.h"
#include "platform/Unicode.h"
#include "ui/CustomCtrlBuildCallback.h"

using namespace DuiLib;
using namespace timeaxis;

namespace {

// Widths reach millions of pixels on a long video at a fine zoom; the layouts' default
// maximum would cut the axis off.
constexpr int kUnlimitedWidth = 0x3FFFFFFF;
// Read as alpha, red, green, blue by QColor::fromRgba, so the leading FF makes the ruler opaque.
constexpr DWORD kRulerColor = 0xFFA2A2A3;
constexpr DWORD kTrackColor = 0xFFE5F2FF;

// A strip of fixed height that takes no mouse input. The axis uses it to reserve the ruler's room
// at the top and for the gaps between tracks.
CControlUI* MakeBlock(int height) {
  auto* c = new CControlUI;
  c->SetFixedHeight(height);
  c->SetMouseEnabled(false);
  return c;
}

// Used both as the tracks' focus anchor and as the handle's name; the two must match for the keys
// to find the play head.
constexpr const wchar_t* kPlayHeadName = L"timeaxis_play_head";

CTimeAxisTrackUI* MakeTrack() {
  auto* t = new CTimeAxisTrackUI;
  t->SetFixedHeight(kTrackHeight);
  t->SetBkColor(kTrackColor);
  // Moves the track's left edge to the x at which the ruler's base line starts, so element
  // positions can be counted from the track's own left edge.
  t->SetPadding({kOriginX, 0, 0, 0});
  t->SetMouseEnabled(false);
  t->SetMaxWidth(kUnlimitedWidth);
  // The keys of a deleted element go to its neighbour on the track, else to the play head.
  t->SetFocusAnchor(kPlayHeadName);
  return t;
}

}  // namespace

// The model just stores the sink pointer, so it can be given before the tracks exist. The tracks
// are indexed by kind, while the order of the Add calls sets their order from top to bottom.
CTimeAxisUI::CTimeAxisUI() : _model(this) {
  SetFixedHeight(kAxisHeight);
  SetMaxWidth(kUnlimitedWidth);
  Add(MakeBlock(kRulerHeight));
  _tracks[kAudioElement] = MakeTrack();
  _tracks[kMufflingElement] = MakeTrack();
  _tracks[kSubtitleElement] = MakeTrack();
  Add(_tracks[kAudioElement]);
  Add(MakeBlock(kTrackGap));
  Add(_tracks[kMufflingElement]);
  Add(MakeBlock(kTrackGap));
  Add(_tracks[kSubtitleElement]);
  // A plain control, not a button: the play head is one Tab stop, its handle.
  _playLine = new CControlUI;
  _playLine->SetAttribute(L"float", L"true");
  _playLine->SetAttribute(
      L"bkimage", L"file='MainWnd/body/PageVideoDubbing/image/playLine.png' corner='1,20,1,20'");
  _playHandle = new CButtonUI;
  _playHandle->SetAttribute(L"float", L"true");
  _playHandle->SetAttribute(L"bkimage", L"MainWnd/body/PageVideoDubbing/image/playTail.png");
  // Named for the UI probe; the skin has no names for what the axis builds itself.
  _playLine->SetName(L"timeaxis_play_line");
  _playHandle->SetName(kPlayHeadName);
  for (CControlUI* b : {_playLine, static_cast<CControlUI*>(_playHandle)}) {
    // Hidden until SetDuration receives a positive length.
    b->SetVisible(false);
    b->OnEvent += MakeDelegate(this, &CTimeAxisUI::OnPlayHeadEvent);
    Add(b);
  }
  OnNotify += MakeDelegate(this, &CTimeAxisUI::OnAxisNotify);
}

CTimeAxisUI::~CTimeAxisUI() {
  // The records may outlive the axis in the page's hands; only the view goes.
  _model.SetSink(nullptr);
}

void CTimeAxisUI::RegisterSkinClass() {
  CustomCtrlBuildCallback::SetCreator(L"TimeAxisUI",
                                      []() -> CControlUI* { return new CTimeAxisUI; });
}

LPCTSTR CTimeAxisUI::GetClass() const { return L"TimeAxisUI"; }

// Answers to a name other than the class name. The pointer comes back untyped, so a caller has to
// cast it to CTimeAxisUI itself, not to one of its bases.
LPVOID CTimeAxisUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TimeAxis") == 0) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

// The context values are stored and handed back unchanged with each callback. The pointer is not
// owned; null turns the reports off.
void CTimeAxisUI::SetCallback(ITimeAxisCallback* callback, const std::string& ctx1,
                              const std::string& ctx2, int ctxN) {
  _callback = callback;
  _ctx1 = ctx1;
  _ctx2 = ctx2;
  _ctxN = ctxN;
}

void CTimeAxisUI::SetPrompts(ITimeAxisPrompts* prompts) { _prompts = prompts; }

// ---------------------------------------------------------------------------------------------
// Ruler, zoom and play head

int CTimeAxisUI::GetMsPerTick() const { return _msPerTick; }

int CTimeAxisUI::PixelToTime(int px) const {
  // The qualifier picks the free function; without it the name would resolve to this method.
  return ClampInt(timeaxis::PixelToTime(px, _msPerTick));
}

// Has to come before SetZoom, which does nothing while the duration is zero or less. The widths
// and the scale are not recomputed here, so a new duration needs a SetZoom call to take effect on
// them.
void CTimeAxisUI::SetDuration(int ms) {
  _duration = ms;
  _playLine->SetVisible(ms > 0);
  _playHandle->SetVisible(ms > 0);
  UpdatePlayHead();
  Invalidate();
}

void CTimeAxisUI::SetZoom(int level, bool notify) {
  if (_duration <= 0 || !IsValidLevel(level)) return;
  _zoom = level;
  const int parentWidth = m_pParent ? m_pParent->GetPos().Width() : 0;
  // Remembers the view width this zoom was computed for. SetPos compares against it, so setting it
  // before the widths change keeps a layout that follows from starting the same zoom again.
  _zoomParentWidth = parentWidth;
  const ZoomWidths w = ComputeZoomWidths(_duration, level, parentWidth);
  _msPerTick = w.msPerTick;
  SetFixedWidth(ClampInt(std::min<int64_t>(w.control, kUnlimitedWidth)));
  _trackWidth = std::min<int64_t>(w.track, kUnlimitedWidth);
  for (CHorizontalLayoutUI* t : _tracks) t->SetFixedWidth(ClampInt(_trackWidth));
  Invalidate();
  UpdatePlayHead();
  // Comes after the new scale and track width are stored, since PlaceElementControl reads both.
  for (int kind : {kAudioElement, kMufflingElement, kSubtitleElement}) PlaceAllElements(kind);
  if (notify && _callback) _callback->OnZoomChanged(_ctx1, _ctx2, _ctxN);
}

void CTimeAxisUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  // How far a short video is stretched depends on the view: a resized view, or one laid out
  // only after the video came, fits it again.
  const int parentWidth = m_pParent ? m_pParent->GetPos().Width() : 0;
  // Zoom 0 means that no zoom has been set yet, so there is nothing to refit. The owner is not
  // told, because the level stays the same.
  if (_zoom != 0 && parentWidth != _zoomParentWidth) SetZoom(_zoom, false);
}

// Setting the current position again does nothing, not even scroll. The notify flag lets a caller
// move the head without hearing its own change back; the result is true in either case.
bool CTimeAxisUI::SetPlayPos(int ms, bool notify) {
  if (ms == _playPos) return true;
  _playPos = ms;
  UpdatePlayHead();
  ScrollToShow(ClampInt(TimeToPx(ms, _msPerTick)));
  if (notify && _callback) _callback->OnPlayPosChanged(_ctx1, _ctx2, _ctxN);
  return true;
}

// Places the head twice: as fixed positions for later layouts, then directly on screen so that it
// moves without waiting for one. The second step is skipped while the axis has no real rectangle.
void CTimeAxisUI::UpdatePlayHead() {
  if (!_playLine || !_playHandle || _duration <= 0) return;
  const int x = ClampInt(TimeToPx(_playPos, _msPerTick));
  // Fixed positions keep the head where it is when the layout runs again.
  _playHandle->SetFixedXY({x, 0});
  _playHandle->SetFixedWidth(kHandleWidth);
  _playHandle->SetFixedHeight(kHandleHeight);
  // The line starts where the handle ends and fills the rest of the axis height.
  _playLine->SetFixedXY({x + kLineLeft, kHandleHeight});
  _playLine->SetFixedWidth(kLineRight - kLineLeft);
  _playLine->SetFixedHeight(kAxisHeight - kHandleHeight);
  const RECT& rc = m_rcItem;
  if (rc.right <= 0 || rc.bottom <= 0 || rc.left >= rc.right || rc.top >= rc.bottom) return;
  const long left = rc.left + x;
  _playHandle->SetPos({left, rc.top, left + kHandleWidth, rc.top + kHandleHeight});
  _playLine->SetPos(
      {left + kLineLeft, rc.top + kHandleHeight, left + kLineRight, rc.top + kAxisHeight});
}

// Null when the axis has no parent. The methods that use it take null to mean that there is no
// view to scroll.
CContainerUI* CTimeAxisUI::ScrollParent() const {
  return m_pParent ? static_cast<CContainerUI*>(m_pParent->GetInterface(L"Container")) : nullptr;
}

int CTimeAxisUI::ParentScrollX() const {
  CContainerUI* parent = ScrollParent();
  return parent ? static_cast<int>(parent->GetScrollPos().cx) : 0;
}

void CTimeAxisUI::ScrollToShow(int contentX) {
  CContainerUI* parent = ScrollParent();
  if (!parent || parent->GetScrollRange().cx <= 0) return;
  const SIZE pos = parent->GetScrollPos();
  const auto target = ScrollTarget(contentX, pos.cx, parent->GetPos().Width());
  // An empty target means no scrolling is needed. The vertical position is passed back unchanged.
  if (target) parent->SetScrollPos({static_cast<long>(*target), pos.cy});
}

void CTimeAxisUI::PaintBkImage(HDC hDC) {
  CVerticalLayoutUI::PaintBkImage(hDC);
  if (_duration <= 0 || !hDC) return;
  // Only the part in view: a long video at a fine zoom has hundreds of thousands of ticks.
  const long clipLeft = std::max(m_rcPaint.left, m_rcItem.left) - m_rcItem.left;
  const long clipRight = std::min(m_rcPaint.right, m_rcItem.right) - m_rcItem.left;
  if (clipLeft >= clipRight) return;
  const int width = static_cast<int>(m_rcItem.Width());
  const std::vector<RulerTick> ticks =
      RulerTicks(width, _msPerTick, static_cast<int>(clipLeft), static_cast<int>(clipRight));
  const long x0 = m_rcItem.left;
  const long y0 = m_rcItem.top;
  const long length = RulerLength(width, _msPerTick);
  std::vector<QLine> lines;
  lines.reserve(ticks.size() + 1);
  // The base line reaches one pixel past the painted part on either side, but does not start
  // before the origin or run beyond the ruler's length.
  const long lineFrom = std::max<long>(kOriginX, clipLeft - 1);
  const long lineTo = std::min<long>(kOriginX + length + 1, clipRight + 1);
  if (lineFrom < lineTo) {
    lines.emplace_back(x0 + lineFrom, y0 + kBaseLineY, x0 + lineTo, y0 + kBaseLineY);
  }
  for (const RulerTick& t : ticks) {
    const int top = t.major ? kMajorTickTop : kMinorTickTop;
    lines.emplace_back(x0 + t.x, y0 + top, x0 + t.x, y0 + kBaseLineY);
  }
  // Ticks and base line go out in one call. The pen is restored before the labels are drawn, so it
  // does not leak into later painting.
  hDC->save();
  hDC->setPen(QPen(QColor::fromRgba(kRulerColor), 1));
  hDC->drawLines(lines.data(), static_cast<int>(lines.size()));
  hDC->restore();
  for (const RulerTick& t : ticks) {
    if (!t.labelled) continue;
    // Centred on the tick unless the tick asks otherwise; the alignment and the box both come from
    // RulerTicks and belong together.
    UINT align = DT_CENTER;
    if (t.align == LabelAlign::Left) align = DT_LEFT;
    if (t.align == LabelAlign::Right) align = DT_RIGHT;
    const RECT box{x0 + t.boxLeft, y0, x0 + t.boxRight, y0 + kLabelHeight};
    CRenderEngine::DrawText(hDC, m_pManager, box, t.label, kRulerColor, _rulerFont,
                            DT_SINGLELINE | DT_VCENTER | align);
  }
}

// ---------------------------------------------------------------------------------------------
// Elements: operations

std::string CTimeAxisUI::AddAudioElement(const std::wstring& filePath, const std::string& clipJson,
                                         const std::wstring& text, int begin, int end, int source,
                                         int channels, const std::string& sentencesText) {
  // No control is built here. The model stores the record and calls OnModelAdded before it
  // returns, and that creates and places the control; the other operations reach the view through
  // the sink in the same way.
  return _model.AddAudioElement(filePath, clipJson, text, begin, end, source, channels,
                                sentencesText);
}

bool CTimeAxisUI::UpdateAudioElement(const std::wstring& filePath, const std::string& sentencesText,
                                     const std::string& id, const std::wstring& text, int begin,
                                     int end, int source, int channels,
                                     const std::string& clipJson) {
  return _model.UpdateAudioElement(filePath, sentencesText, id, text, begin, end, source, channels,
                                   clipJson);
}

std::string CTimeAxisUI::AddSubtitleElement(const std::wstring& text, const std::string& audioId,
                                            int begin, int end) {
  return _model.AddSubtitleElement(text, audioId, begin, end);
}

std::string CTimeAxisUI::AddMufflingElement(const std::wstring& text, int begin, int end) {
  return _model.AddMufflingElement(text, begin, end);
}

std::shared_ptr<AudioElementData> CTimeAxisUI::GetAudioElement(const std::string& id) const {
  return _model.GetAudioElement(id);
}

std::shared_ptr<SubTitleElementData> CTimeAxisUI::GetSubtitleElement(const std::string& id) const {
  return _model.GetSubtitleElement(id);
}

std::shared_ptr<MufflingElementData> CTimeAxisUI::GetMufflingElement(const std::string& id) const {
  return _model.GetMufflingElement(id);
}

bool CTimeAxisUI::SetAudioSentences(const std::string& id, const std::string& sentencesText) {
  return _model.SetAudioSentences(id, sentencesText);
}

bool CTimeAxisUI::SetAudioVolume(const std::string& id, int volume) {
  return _model.SetAudioVolume(id, volume);
}

bool CTimeAxisUI::SetSubtitleText(const std::string& id, const std::wstring& text) {
  return _model.SetSubtitleText(id, text);
}

// Leads to one OnModelRemoved for the clip and then one for each subtitle linked to it, so the
// owner may hear several removals from a single call.
void CTimeAxisUI::RemoveAudioElement(const std::string& id) { _model.RemoveAudioElement(id); }

void CTimeAxisUI::RemoveMufflingElement(const std::string& id) { _model.RemoveMufflingElement(id); }

void CTimeAxisUI::RemoveSubtitleElement(const std::string& id) { _model.RemoveSubtitleElement(id); }

void CTimeAxisUI::RemoveLinkedSubtitles(const std::string& audioId) {
  _model.RemoveLinkedSubtitles(audioId);
}

void CTimeAxisUI::ClearAudioElements() { _model.ClearAudioElements(); }

void CTimeAxisUI::ClearMufflingElements() { _model.ClearMufflingElements(); }

void CTimeAxisUI::ClearSubtitleElements() { _model.ClearSubtitleElements(); }

// The kind is used as an array index, so values outside 0 to 2 are turned away with null.
CHorizontalLayoutUI* CTimeAxisUI::GetTrack(int kind) const {
  return kind >= 0 && kind < 3 ? _tracks[kind] : nullptr;
}

COptionUI* CTimeAxisUI::FindElementControl(int kind, const std::string& id) const {
  if (kind < 0 || kind >= 3) return nullptr;
  auto it = _controls[kind].find(id);
  return it == _controls[kind].end() ? nullptr : it->second;
}

// Reads back the id that CreateElementControl stored in the control's user data. The control must
// still exist; a handler that may delete it should take the id first.
std::string CTimeAxisUI::ElementId(const CControlUI* ctrl) {
  return platform::WideToUtf8String(ctrl->GetUserData().c_str());
}

// Compares the pointer without following it, so it may be asked about a control that has since
// been deleted. The map entry is erased before the control is removed, which makes the answer
// false from then on.
bool CTimeAxisUI::IsAlive(int kind, const std::string& id, COptionUI* ctrl) const {
  return ctrl && FindElementControl(kind, id) == ctrl;
}

std::string CTimeAxisUI::SelectedId(int kind) const {
  CHorizontalLayoutUI* track = GetTrack(kind);
  if (!track) return {};
  for (int i = 0; i < track->GetCount(); ++i) {
    // Items that do not offer the Option interface give null and are passed over. The first
    // selected one wins, and an empty string means none is selected.
    auto* o = static_cast<COptionUI*>(track->GetItemAt(i)->GetInterface(L"Option"));
    if (o && o->IsSelected()) return ElementId(o);
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Elements: controls

COptionUI* CTimeAxisUI::CreateElementControl(int kind, const std::string& id) {
  std::wstring text;
  // The record must already be in the model, as its text and times are read from there.
  _model.GetSpan(kind, id, &text, nullptr, nullptr);
  auto* c = new CTimeAxisElementUI;
  c->SetText(text.c_str());
  c->SetToolTip(text.c_str());
  // Floating controls are placed by their fixed position, which lets elements overlap and leave
  // gaps instead of being lined up one after another.
  c->SetFloat(true);
  c->SetAttribute(L"xmltextcolor", L"NEUTRAL_COLOR_02");
  c->SetAttribute(L"endellipsis", L"true");
  c->SetAttribute(L"textpadding", L"6,0,6,0");
  c->SetAttribute(L"group", L"group_video_elements");
  c->SetAttribute(L"normalimage",
                  L"file='MainWnd/body/PageVideoDubbing/image/bk_unsel.png' corner='6,12,6,12'");
  const wchar_t* selected =
      kind == kSubtitleElement
          ? L"file='MainWnd/body/PageVideoDubbing/image/bk_subtitle_sel.png' corner='6,12,6,12'"
          : L"file='MainWnd/body/PageVideoDubbing/image/bk_sel.png' corner='6,12,6,12'";
  c->SetAttribute(L"hotimage", selected);
  c->SetAttribute(L"selectedimage", selected);
  // Has to be set before PlaceElementControl below, which finds the record through this id.
  c->SetUserData(platform::Utf8ToWideString(id).c_str());
  // The control is bound here: an event's sender is not always the control it is sent to
  // (a focus change names the control that gains the focus).
  c->OnEvent += [this, kind, c](void* param) { return OnElementEvent(kind, c, param); };
  c->OnNotify += [this, kind, c](void* param) { return OnElementNotify(kind, c, param); };
  // Added at the end of the track whatever its time; OnModelAdded moves it to its place with
  // KeepTimeOrder. The track deletes the control, and _controls just holds a pointer to it.
  _tracks[kind]->Add(c);
  _controls[kind][id] = c;
  PlaceElementControl(kind, c);
  return c;
}

// Stores the span relative to the track for later layouts, then applies it at once. A span of 120
// to 200 in a track whose left is 10 gives fixed x 120, width 80 and a rectangle from 130 to 210.
// A track not laid out yet gets the fixed values alone.
void CTimeAxisUI::SetElementSpan(COptionUI* ctrl, const Span& span) {
  ctrl->SetFixedXY({static_cast<long>(span.left), 0});
  ctrl->SetFixedWidth(ClampInt(span.Width()));
  ctrl->SetFixedHeight(kTrackHeight);
  const RECT& tr = ctrl->GetParent() ? ctrl->GetParent()->GetPos() : RECT{};
  if (tr.IsEmpty()) return;
  ctrl->SetPos({tr.left + static_cast<long>(span.left), tr.top,
                tr.left + static_cast<long>(span.right), tr.top + kTrackHeight});
}

void CTimeAxisUI::PlaceElementControl(int kind, COptionUI* ctrl) {
  int begin = 0;
  int end = 0;
  if (!_model.GetSpan(kind, ElementId(ctrl), nullptr, &begin, &end)) return;
  int64_t trackWidth = _trackWidth;
  // Before the first zoom no track width has been computed, so the laid-out width stands in for
  // it, kept from going below zero.
  if (_zoom == 0) trackWidth = std::max<long>(_tracks[kind]->GetPos().Width(), 0);
  SetElementSpan(ctrl, PlaceElement(begin, end, _msPerTick, trackWidth));
}

void CTimeAxisUI::KeepTimeOrder(int kind, CControlUI* ctrl) {
  CTimeAxisTrackUI* track = _tracks[kind];
  const int at = track->GetItemIndex(ctrl);
  if (at < 0) return;
  // Begin, then end, then id: elements at the same times keep one order whatever came first.
  const auto key = [&](CControlUI* c) {
    int begin = 0;
    int end = 0;
    const std::string id = ElementId(c);
    _model.GetSpan(kind, id, nullptr, &begin, &end);
    return std::tuple(begin, end, id);
  };
  const auto mine = key(ctrl);
  // The others are in order already: a binary search among them, stepping over ctrl's place.
  int lo = 0;
  // The range covers the other elements, one fewer than the track holds, so lo ends as the index
  // ctrl should have once it is taken out and put back. In a track of five with ctrl last and one
  // earlier element, the bounds go 0..4, 0..2, 0..1, 1..1 and ctrl moves to 1.
  int hi = track->GetCount() - 1;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    // From ctrl's own place on, the items are shifted by one: with ctrl at 1, position 1 among the
    // others is item 2.
    if (key(track->GetItemAt(mid < at ? mid : mid + 1)) < mine) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo != at) track->SetItemIndex(ctrl, lo);
}

// A new scale moves the elements but not their times, so the order on the track needs no update.
void CTimeAxisUI::PlaceAllElements(int kind) {
  for (auto& [id, ctrl] : _controls[kind]) PlaceElementControl(kind, ctrl);
}

// The reverse of SetElementSpan, taken from the rectangle on screen and not from the model: 130 to
// 210 in a track at 10 gives 120 to 200.
Span CTimeAxisUI::ElementSpan(int kind, COptionUI* ctrl) const {
  const long trackLeft = _tracks[kind]->GetPos().left;
  const RECT& rc = ctrl->GetPos();
  return {rc.left - trackLeft, rc.right - trackLeft};
}

POINT CTimeAxisUI::ToScreen(POINT pt) const {
  HWND wnd = m_pManager ? m_pManager->GetPaintWindow() : nullptr;
  if (!wnd) return pt;
  const QPoint g = wnd->mapToGlobal(QPoint(static_cast<int>(pt.x), static_cast<int>(pt.y)));
  return {g.x(), g.y()};
}

void CTimeAxisUI::OnModelAdded(int kind, const std::string& id) {
  COptionUI* c = CreateElementControl(kind, id);
  KeepTimeOrder(kind, c);
  if (kind == kSubtitleElement) {
    // The control is not used after this call, since the owner's handler may remove the new
    // element.
    if (_callback) _callback->OnElementAdded(kind, id, _ctx1, _ctx2, _ctxN);
    SubtitlesChanged();
    return;
  }
  // Taken from the fixed values, which are set even when the track has not been laid out yet.
  const Span span{c->GetFixedXY().cx, c->GetFixedXY().cx + c->GetFixedWidth()};
  const int s = ParentScrollX();
  // An element ending right of the scroll position is shown by its end, one wholly to the left by
  // its start. At scroll 1000, a span of 1500 to 1700 asks for 1700 and one of 300 to 500 asks for
  // 300.
  if (s < span.right) {
    ScrollToShow(ClampInt(span.right));
  } else if (span.right < s) {
    ScrollToShow(ClampInt(span.left));
  }
}

void CTimeAxisUI::OnModelUpdated(int kind, const std::string& id) {
  COptionUI* c = FindElementControl(kind, id);
  if (!c) return;
  std::wstring text;
  _model.GetSpan(kind, id, &text, nullptr, nullptr);
  c->SetText(text.c_str());
  c->SetToolTip(text.c_str());
  PlaceElementControl(kind, c);
  // The begin or end may have changed, so the element may belong elsewhere in the Tab order.
  KeepTimeOrder(kind, c);
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::OnModelRemoved(int kind, const std::string& id) {
  COptionUI* c = FindElementControl(kind, id);
  if (!c) return;
  // A drag must not go on with a control that is about to be deleted.
  if (_drag[kind].target == c) _drag[kind] = DragState{};
  // Erased before the track and the owner act, so FindElementControl and IsAlive already report
  // the element as gone inside any handler.
  _controls[kind].erase(id);
  // Asked before the removal, because afterwards the focus may no longer point at this control.
  const bool hadKeys = m_pManager && m_pManager->GetFocus() == c;
  // The control may be the one whose handler runs now: the track deletes it once that is over.
  _tracks[kind]->Remove(c);
  // Handed over at once rather than after the change: the heir is scrolled into sight.
  if (hadKeys && m_pManager->Navigator().HandOver()) ShowElementOrHead(m_pManager->GetFocus());
  if (_callback) _callback->OnElementRemoved(kind, id, _ctx1, _ctx2, _ctxN);
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::OnModelCleared(int kind) {
  _drag[kind] = DragState{};
  _controls[kind].clear();
  CControlUI* focus = m_pManager ? m_pManager->GetFocus() : nullptr;
  // The parent is compared before RemoveAll, after which the focused control may no longer exist.
  // One callback then covers the whole track, unlike a removal, which reports each element.
  const bool hadFocus = focus && focus->GetParent() == _tracks[kind];
  _tracks[kind]->RemoveAll();
  if (hadFocus && m_pManager->Navigator().HandOver()) ShowElementOrHead(m_pManager->GetFocus());
  if (_callback) _callback->OnElementsCleared(kind, _ctx1, _ctx2, _ctxN);
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::ShowElementOrHead(CControlUI* ctrl) {
  if (!ctrl) return;
  if (ctrl == _playHandle) {
    // The head's place follows from the play position, so it is computed from the time; elements
    // are shown by their fixed position instead.
    ScrollToShow(ClampInt(TimeToPx(_playPos, _msPerTick)));
    return;
  }
  ShowElement(ctrl);
}

void CTimeAxisUI::ShowElement(CControlUI* ctrl) {
  // The end first, then the start: an element wider than the view shows its start.
  const SIZE xy = ctrl->GetFixedXY();
  ScrollToShow(ClampInt(xy.cx + ctrl->GetFixedWidth()));
  ScrollToShow(ClampInt(xy.cx));
}

// Looks at the horizontal overlap alone, so a partly visible element counts and one that just
// touches the edge does not. Without a scrolling parent everything counts as in view.
bool CTimeAxisUI::InView(CControlUI* ctrl) const {
  CContainerUI* view = ScrollParent();
  if (!view) return true;
  const RECT& rc = ctrl->GetPos();
  const RECT& shown = view->GetPos();
  return rc.right > shown.left && rc.left < shown.right;
}

// One signal for any change to the subtitle track. It follows the more specific callback where
// there is one, so the owner has already handled the single addition or removal when it arrives.
void CTimeAxisUI::SubtitlesChanged() {
  if (_callback) _callback->OnSubtitlesChanged(_ctx1, _ctx2, _ctxN);
}
