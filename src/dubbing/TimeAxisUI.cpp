#include "dubbing/TimeAxisUI.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <vector>

#include "dubbing/TimeAxisDefaultPrompts.h"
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
constexpr DWORD kRulerColor = 0xFFA2A2A3;
constexpr DWORD kTrackColor = 0xFFE5F2FF;

CControlUI* MakeBlock(int height) {
  auto* c = new CControlUI;
  c->SetFixedHeight(height);
  c->SetMouseEnabled(false);
  return c;
}

CHorizontalLayoutUI* MakeTrack() {
  auto* t = new CTimeAxisTrackUI;
  t->SetFixedHeight(kTrackHeight);
  t->SetBkColor(kTrackColor);
  t->SetPadding({kOriginX, 0, 0, 0});
  t->SetMouseEnabled(false);
  t->SetMaxWidth(kUnlimitedWidth);
  return t;
}

int ClampInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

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
  _playLine = new CButtonUI;
  _playLine->SetAttribute(L"float", L"true");
  _playLine->SetAttribute(
      L"bkimage", L"file='MainWnd/body/PageVideoDubbing/image/playLine.png' corner='1,20,1,20'");
  _playHandle = new CButtonUI;
  _playHandle->SetAttribute(L"float", L"true");
  _playHandle->SetAttribute(L"bkimage", L"MainWnd/body/PageVideoDubbing/image/playTail.png");
  for (CButtonUI* b : {_playLine, _playHandle}) {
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

LPVOID CTimeAxisUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"TimeAxis") == 0) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}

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
  return ClampInt(timeaxis::PixelToTime(px, _msPerTick));
}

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
  _zoomParentWidth = parentWidth;
  const ZoomWidths w = ComputeZoomWidths(_duration, level, parentWidth);
  _msPerTick = w.msPerTick;
  SetFixedWidth(ClampInt(std::min<int64_t>(w.control, kUnlimitedWidth)));
  _trackWidth = std::min<int64_t>(w.track, kUnlimitedWidth);
  for (CHorizontalLayoutUI* t : _tracks) t->SetFixedWidth(ClampInt(_trackWidth));
  Invalidate();
  UpdatePlayHead();
  for (int kind : {kAudioElement, kMufflingElement, kSubtitleElement}) PlaceAllElements(kind);
  if (notify && _callback) _callback->OnZoomChanged(_ctx1, _ctx2, _ctxN);
}

void CTimeAxisUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CVerticalLayoutUI::SetPos(rc, bNeedInvalidate);
  // How far a short video is stretched depends on the view: a resized view, or one laid out
  // only after the video came, fits it again.
  const int parentWidth = m_pParent ? m_pParent->GetPos().Width() : 0;
  if (_zoom != 0 && parentWidth != _zoomParentWidth) SetZoom(_zoom, false);
}

bool CTimeAxisUI::SetPlayPos(int ms, bool notify) {
  if (ms == _playPos) return true;
  _playPos = ms;
  UpdatePlayHead();
  ScrollToShow(ClampInt(TimeToPx(ms, _msPerTick)));
  if (notify && _callback) _callback->OnPlayPosChanged(_ctx1, _ctx2, _ctxN);
  return true;
}

void CTimeAxisUI::UpdatePlayHead() {
  if (!_playLine || !_playHandle || _duration <= 0) return;
  const int x = ClampInt(TimeToPx(_playPos, _msPerTick));
  // Fixed positions keep the head where it is when the layout runs again.
  _playHandle->SetFixedXY({x, 0});
  _playHandle->SetFixedWidth(kHandleWidth);
  _playHandle->SetFixedHeight(kHandleHeight);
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
  const long lineFrom = std::max<long>(kOriginX, clipLeft - 1);
  const long lineTo = std::min<long>(kOriginX + length + 1, clipRight + 1);
  if (lineFrom < lineTo) {
    lines.emplace_back(x0 + lineFrom, y0 + kBaseLineY, x0 + lineTo, y0 + kBaseLineY);
  }
  for (const RulerTick& t : ticks) {
    const int top = t.major ? kMajorTickTop : kMinorTickTop;
    lines.emplace_back(x0 + t.x, y0 + top, x0 + t.x, y0 + kBaseLineY);
  }
  hDC->save();
  hDC->setPen(QPen(QColor::fromRgba(kRulerColor), 1));
  hDC->drawLines(lines.data(), static_cast<int>(lines.size()));
  hDC->restore();
  for (const RulerTick& t : ticks) {
    if (!t.labelled) continue;
    UINT align = DT_CENTER;
    if (t.align == LabelAlign::Left) align = DT_LEFT;
    if (t.align == LabelAlign::Right) align = DT_RIGHT;
    const RECT box{x0 + t.boxLeft, y0, x0 + t.boxRight, y0 + kLabelHeight};
    CRenderEngine::DrawText(hDC, m_pManager, box, t.label, kRulerColor, _rulerFont,
                            DT_SINGLELINE | DT_VCENTER | align);
  }
}

namespace {

// The keyboard's way to a right-click menu: the menu key, or shift+F10.
bool IsMenuKey(const TEventUI& event) {
  return event.chKey == VK_APPS || (event.chKey == VK_F10 && (event.wKeyState & MK_SHIFT));
}

// Where a menu opens: at the pointer for a click, under the focused control for a key.
POINT MenuPoint(const TEventUI& event, CControlUI* focused) {
  if (event.Type != UIEVENT_KEYDOWN || !focused) return event.ptMouse;
  const RECT& rc = focused->GetPos();
  return {rc.left, rc.bottom};
}

}  // namespace

void CTimeAxisUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      OnAxisButtonDown(event);
      return;
    case UIEVENT_SCROLLWHEEL:
      if (event.wKeyState & MK_CONTROL) {
        OnAxisWheel(event);
        return;
      }
      break;
    case UIEVENT_KEYDOWN:
      if (event.chKey == VK_DELETE || event.chKey == VK_BACK) {
        DeleteSelected(-1);
        return;
      }
      if (IsMenuKey(event)) {
        ShowAxisMenu(event);
        return;
      }
      break;
    case UIEVENT_RBUTTONDOWN:
      ShowAxisMenu(event);
      return;
    default:
      break;
  }
  CVerticalLayoutUI::DoEvent(event);
}

void CTimeAxisUI::OnAxisButtonDown(const TEventUI& event) {
  if (_duration <= 0) return;
  const auto t = ClickToTime(event.ptMouse.x - m_rcItem.left - kOriginX, _msPerTick, _duration);
  if (t && *t != _playPos) SetPlayPos(ClampInt(*t), true);
}

void CTimeAxisUI::OnAxisWheel(const TEventUI& event) {
  if (_duration <= 0) return;
  // The low word of wParam is the scroll-bar code: 0 line up, 1 line down.
  const int level = WheelLevel(_zoom, LOWORD(event.wParam) == 0);
  if (level) SetZoom(level, true);
}

bool CTimeAxisUI::OnPlayHeadEvent(void* param) {
  auto* event = static_cast<TEventUI*>(param);
  switch (event->Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      _dragPlayHead = true;
      return false;
    case UIEVENT_BUTTONUP:
      _dragPlayHead = false;
      return false;
    case UIEVENT_MOUSEMOVE:
      if (_dragPlayHead) {
        const int t = ClampInt(
            DragToTime(event->ptMouse.x - m_rcItem.left - kOriginX, _msPerTick, _duration));
        if (t != _playPos) SetPlayPos(t, true);
      }
      return false;
    case UIEVENT_SETCURSOR:
      if (m_pManager) m_pManager->SetCursor(UICURSOR_SIZEWE);
      return false;
    case UIEVENT_KEYDOWN:
      return !MovePlayHeadByKey(static_cast<UINT>(event->wParam));
    default:
      return true;
  }
}

bool CTimeAxisUI::MovePlayHeadByKey(UINT key) {
  if (_duration <= 0) return false;
  int64_t t = 0;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      t = KeyStepTime(_playPos, _msPerTick, _duration, key == VK_RIGHT);
      break;
    case VK_HOME:
      t = 0;
      break;
    case VK_END:
      t = _duration;
      break;
    default:
      return false;
  }
  // Moved by the keys, the play head shows that it has them, however it got the focus.
  if (m_pManager) m_pManager->SetFocusCue(true);
  // As a drag does: the owner hears of it and the video follows.
  if (ClampInt(t) != _playPos) SetPlayPos(ClampInt(t), true);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Elements: operations

std::string CTimeAxisUI::AddAudioElement(const std::wstring& filePath, const std::string& clipJson,
                                         const std::wstring& text, int begin, int end, int source,
                                         int channels, const std::string& sentencesText) {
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

void CTimeAxisUI::RemoveAudioElement(const std::string& id) { _model.RemoveAudioElement(id); }

void CTimeAxisUI::RemoveMufflingElement(const std::string& id) { _model.RemoveMufflingElement(id); }

void CTimeAxisUI::RemoveSubtitleElement(const std::string& id) { _model.RemoveSubtitleElement(id); }

void CTimeAxisUI::RemoveLinkedSubtitles(const std::string& audioId) {
  _model.RemoveLinkedSubtitles(audioId);
}

void CTimeAxisUI::ClearAudioElements() { _model.ClearAudioElements(); }

void CTimeAxisUI::ClearMufflingElements() { _model.ClearMufflingElements(); }

void CTimeAxisUI::ClearSubtitleElements() { _model.ClearSubtitleElements(); }

CHorizontalLayoutUI* CTimeAxisUI::GetTrack(int kind) const {
  return kind >= 0 && kind < 3 ? _tracks[kind] : nullptr;
}

COptionUI* CTimeAxisUI::FindElementControl(int kind, const std::string& id) const {
  if (kind < 0 || kind >= 3) return nullptr;
  auto it = _controls[kind].find(id);
  return it == _controls[kind].end() ? nullptr : it->second;
}

bool CTimeAxisUI::IsAlive(int kind, const std::string& id, COptionUI* ctrl) const {
  return ctrl && FindElementControl(kind, id) == ctrl;
}

std::string CTimeAxisUI::SelectedId(int kind) const {
  CHorizontalLayoutUI* track = GetTrack(kind);
  if (!track) return {};
  for (int i = 0; i < track->GetCount(); ++i) {
    auto* o = static_cast<COptionUI*>(track->GetItemAt(i)->GetInterface(L"Option"));
    if (o && o->IsSelected()) return platform::WideToUtf8String(o->GetUserData().c_str());
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Elements: controls

COptionUI* CTimeAxisUI::CreateElementControl(int kind, const std::string& id) {
  std::wstring text;
  _model.GetSpan(kind, id, &text, nullptr, nullptr);
  auto* c = new CTimeAxisElementUI;
  c->SetText(text.c_str());
  c->SetToolTip(text.c_str());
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
  c->SetUserData(platform::Utf8ToWideString(id).c_str());
  // The control is bound here: an event's sender is not always the control it is sent to
  // (a focus change names the control that gains the focus).
  c->OnEvent += [this, kind, c](void* param) { return OnElementEvent(kind, c, param); };
  c->OnNotify += [this, kind, c](void* param) { return OnElementNotify(kind, c, param); };
  _tracks[kind]->Add(c);
  _controls[kind][id] = c;
  PlaceElementControl(kind, c);
  return c;
}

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
  const std::string id = platform::WideToUtf8String(ctrl->GetUserData().c_str());
  if (!_model.GetSpan(kind, id, nullptr, &begin, &end)) return;
  int64_t trackWidth = _trackWidth;
  if (_zoom == 0) trackWidth = std::max<long>(_tracks[kind]->GetPos().Width(), 0);
  SetElementSpan(ctrl, PlaceElement(begin, end, _msPerTick, trackWidth));
}

void CTimeAxisUI::PlaceAllElements(int kind) {
  for (auto& [id, ctrl] : _controls[kind]) PlaceElementControl(kind, ctrl);
}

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
  if (kind == kSubtitleElement) {
    if (_callback) _callback->OnElementAdded(kind, id, _ctx1, _ctx2, _ctxN);
    SubtitlesChanged();
    return;
  }
  const Span span{c->GetFixedXY().cx, c->GetFixedXY().cx + c->GetFixedWidth()};
  const int s = ParentScrollX();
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
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::OnModelRemoved(int kind, const std::string& id) {
  COptionUI* c = FindElementControl(kind, id);
  if (!c) return;
  if (_drag[kind].target == c) _drag[kind] = DragState{};
  _controls[kind].erase(id);
  // The control may be the one whose handler runs now: the track deletes it once that is over.
  _tracks[kind]->Remove(c);
  if (_callback) _callback->OnElementRemoved(kind, id, _ctx1, _ctx2, _ctxN);
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::OnModelCleared(int kind) {
  _drag[kind] = DragState{};
  _controls[kind].clear();
  _tracks[kind]->RemoveAll();
  if (_callback) _callback->OnElementsCleared(kind, _ctx1, _ctx2, _ctxN);
  if (kind == kSubtitleElement) SubtitlesChanged();
}

void CTimeAxisUI::SubtitlesChanged() {
  if (_callback) _callback->OnSubtitlesChanged(_ctx1, _ctx2, _ctxN);
}

// ---------------------------------------------------------------------------------------------
// Elements: mouse, keys and menus

bool CTimeAxisUI::OnElementEvent(int kind, COptionUI* ctrl, void* param) {
  auto* event = static_cast<TEventUI*>(param);
  switch (event->Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
    case UIEVENT_RBUTTONDOWN:
      PressElement(kind, ctrl, *event);
      return false;
    case UIEVENT_MOUSEMOVE:
      if (!_drag[kind].pressed) return true;
      DragElement(kind, ctrl, *event);
      return false;
    case UIEVENT_BUTTONUP:
      if (!_drag[kind].pressed) return true;
      ReleaseElement(kind, ctrl);
      return false;
    case UIEVENT_SETCURSOR:
      if (kind == kMufflingElement && m_pManager &&
          PressMode(event->ptMouse.x, {ctrl->GetPos().left, ctrl->GetPos().right}) != kDragMove) {
        m_pManager->SetCursor(UICURSOR_SIZEWE);
        return false;
      }
      if (kind == kSubtitleElement && m_pManager) {
        m_pManager->SetCursor(UICURSOR_ARROW);
        return false;
      }
      return true;
    case UIEVENT_KEYDOWN:
      if (event->chKey == VK_DELETE || event->chKey == VK_BACK) {
        DeleteSelected(kind);
        return false;
      }
      if (IsMenuKey(*event)) {
        // As a right click does: the element is chosen first, then its menu opens.
        PressElement(kind, ctrl, *event);
        return false;
      }
      return true;
    default:
      return true;
  }
}

void CTimeAxisUI::PressElement(int kind, COptionUI* ctrl, const TEventUI& event) {
  const std::string id = platform::WideToUtf8String(ctrl->GetUserData().c_str());
  CHorizontalLayoutUI* track = _tracks[kind];
  // Last in the track is drawn last: the pressed element shows above those it overlaps.
  track->SetItemIndex(ctrl, track->GetCount() - 1);
  if (kind != kMufflingElement && ctrl->IsSelected()) {
    if (_callback) _callback->OnElementSelectChanged(kind, id, true, _ctx1, _ctx2, _ctxN);
  } else {
    ctrl->Selected(true, true);
  }
  if (!IsAlive(kind, id, ctrl)) return;
  if (event.Type == UIEVENT_RBUTTONDOWN || event.Type == UIEVENT_KEYDOWN) {
    ShowElementMenu(kind, ctrl, event);
    return;
  }
  DragState& d = _drag[kind];
  d.pressed = true;
  d.target = ctrl;
  d.id = id;
  d.lastX = event.ptMouse.x;
  d.pressedSpan = ElementSpan(kind, ctrl);
  d.mode = kind == kMufflingElement
               ? PressMode(event.ptMouse.x, {ctrl->GetPos().left, ctrl->GetPos().right})
               : kDragMove;
}

void CTimeAxisUI::DragElement(int kind, COptionUI* ctrl, const TEventUI& event) {
  DragState& d = _drag[kind];
  if (d.target != ctrl || kind == kSubtitleElement) return;
  const long dx = event.ptMouse.x - d.lastX;
  if (dx == 0) return;
  const RECT& tr = _tracks[kind]->GetPos();
  const Span track{tr.left, tr.left + _trackWidth};
  const RECT& rc = ctrl->GetPos();
  const DragMode mode = kind == kAudioElement ? kDragMove : d.mode;
  const DragStep step = timeaxis::DragElement({rc.left, rc.right}, dx, mode, track);
  d.mode = step.mode;
  d.lastX = event.ptMouse.x;
  SetElementSpan(ctrl, {step.span.left - tr.left, step.span.right - tr.left});
  if (step.scrollX) ScrollToShow(ClampInt(*step.scrollX));
}

void CTimeAxisUI::ReleaseElement(int kind, COptionUI* ctrl) {
  const DragState d = _drag[kind];
  _drag[kind] = DragState{};
  if (d.target != ctrl || kind == kSubtitleElement) return;
  int begin = 0;
  int end = 0;
  if (!_model.GetSpan(kind, d.id, nullptr, &begin, &end)) return;
  const bool move = kind == kAudioElement || d.mode == kDragMove;
  const Times t = ReleaseTimes({begin, end}, d.pressedSpan, ElementSpan(kind, ctrl), move,
                               _msPerTick, _trackWidth, _duration);
  _model.SetTimes(kind, d.id, ClampInt(t.begin), ClampInt(t.end));
  PlaceElementControl(kind, ctrl);
  if (_callback) _callback->OnElementChanged(kind, d.id, _ctx1, _ctx2, _ctxN);
  if (kind != kAudioElement || t.begin == begin) return;
  if (!_model.MoveLinkedSubtitles(d.id)) return;
  for (const auto& [subId, sub] : _model.Subtitles()) {
    if (sub->_audioId != d.id) continue;
    if (COptionUI* c = FindElementControl(kSubtitleElement, subId)) {
      PlaceElementControl(kSubtitleElement, c);
    }
  }
  if (_callback) _callback->OnElementChanged(kSubtitleElement, "", _ctx1, _ctx2, _ctxN);
  SubtitlesChanged();
}

bool CTimeAxisUI::Confirm(const wchar_t* text) {
  ITimeAxisPrompts& prompts = _prompts ? *_prompts : CTimeAxisDefaultPrompts::Instance();
  return prompts.Ask(L"提示", text) == 0;
}

void CTimeAxisUI::DeleteSelected(int kind) {
  int target = kind;
  std::string id;
  if (kind < 0) {
    for (int k : {kAudioElement, kMufflingElement, kSubtitleElement}) {
      id = SelectedId(k);
      if (!id.empty()) {
        target = k;
        break;
      }
    }
  } else {
    id = SelectedId(kind);
  }
  if (id.empty()) return;
  switch (target) {
    case kAudioElement:
      if (Confirm(L"确定要删除选中的音频吗？删除后将无法恢复")) RemoveAudioElement(id);
      break;
    case kMufflingElement:
      if (Confirm(L"确定要删除选中的消声片段吗？删除后将无法恢复")) RemoveMufflingElement(id);
      break;
    default:
      if (Confirm(L"确定要删除选中的字幕吗？删除后将无法恢复")) RemoveSubtitleElement(id);
      break;
  }
}

void CTimeAxisUI::ShowAxisMenu(const TEventUI& event) {
  const size_t audio = _model.Count(kAudioElement);
  const size_t muffling = _model.Count(kMufflingElement);
  const size_t subtitles = _model.Count(kSubtitleElement);
  if (audio + muffling + subtitles == 0) return;
  std::vector<ITimeAxisPrompts::MenuItem> items{{L"全部清空", 0}};
  if (audio) items.push_back({L"清空音频", 1});
  if (muffling) items.push_back({L"清空消声", 2});
  if (subtitles) items.push_back({L"清空字幕", 3});
  ITimeAxisPrompts& prompts = _prompts ? *_prompts : CTimeAxisDefaultPrompts::Instance();
  prompts.ShowMenu(this, items, 33 * static_cast<int>(items.size()),
                   ToScreen(MenuPoint(event, event.pSender)), event.bFromKeyboard);
}

void CTimeAxisUI::ShowElementMenu(int kind, COptionUI* ctrl, const TEventUI& event) {
  std::vector<ITimeAxisPrompts::MenuItem> items;
  switch (kind) {
    case kAudioElement:
      items = {{L"编辑", 0}, {L"删除音频", 1}, {L"清空音频", 2}};
      break;
    case kMufflingElement:
      items = {{L"删除消声", 0}, {L"清空消声", 1}};
      break;
    default:
      items = {{L"删除字幕", 0}, {L"清空字幕", 1}};
      break;
  }
  ITimeAxisPrompts& prompts = _prompts ? *_prompts : CTimeAxisDefaultPrompts::Instance();
  prompts.ShowMenu(ctrl, items, 33 * static_cast<int>(items.size()),
                   ToScreen(MenuPoint(event, ctrl)), event.bFromKeyboard);
}

namespace {

// The list menu sends the item id as wParam.
int MenuItemId(const TNotifyUI& msg) { return static_cast<int>(msg.wParam); }

}  // namespace

bool CTimeAxisUI::OnAxisNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->pSender == this && msg->sType == L"clickmenuitem") RunAxisMenuCommand(MenuItemId(*msg));
  return true;
}

void CTimeAxisUI::RunAxisMenuCommand(int item) {
  switch (item) {
    case 0:
      if (Confirm(L"确定要全部清空吗？清空后将无法恢复")) {
        ClearAudioElements();
        ClearMufflingElements();
        ClearSubtitleElements();
      }
      break;
    case 1:
      if (Confirm(L"确定要清空全部音频吗？清空后将无法恢复")) ClearAudioElements();
      break;
    case 2:
      if (Confirm(L"确定要清空全部消声吗？清空后将无法恢复")) ClearMufflingElements();
      break;
    case 3:
      if (Confirm(L"确定要清空全部字幕吗？清空后将无法恢复")) ClearSubtitleElements();
      break;
    default:
      break;
  }
}

bool CTimeAxisUI::OnElementNotify(int kind, COptionUI* ctrl, void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::string id = platform::WideToUtf8String(ctrl->GetUserData().c_str());
  if (msg->sType == DUI_MSGTYPE_SELECTCHANGED) {
    if (_callback) {
      _callback->OnElementSelectChanged(kind, id, ctrl->IsSelected(), _ctx1, _ctx2, _ctxN);
    }
  } else if (msg->sType == L"clickmenuitem") {
    // A command may remove this very element: its state is read before, not after.
    const bool selected = ctrl->IsSelected();
    RunElementMenuCommand(kind, id, MenuItemId(*msg));
    const bool state = IsAlive(kind, id, ctrl) ? ctrl->IsSelected() : selected;
    if (_callback) _callback->OnElementSelectChanged(kind, id, state, _ctx1, _ctx2, _ctxN);
  }
  return true;
}

void CTimeAxisUI::RunElementMenuCommand(int kind, const std::string& id, int item) {
  switch (kind) {
    case kAudioElement:
      if (item == 0) {
        if (_callback) _callback->OnElementEdit(kAudioElement, id, _ctx1, _ctx2, _ctxN);
      } else if (item == 1) {
        if (Confirm(L"确定要删除选中的音频吗？删除后将无法恢复")) RemoveAudioElement(id);
      } else if (item == 2) {
        if (Confirm(L"确定要清空所有音频吗？清空后将无法恢复")) ClearAudioElements();
      }
      break;
    case kMufflingElement:
      if (item == 0) {
        if (Confirm(L"确定要删除消声吗？删除后将无法恢复")) RemoveMufflingElement(id);
      } else if (item == 1) {
        if (Confirm(L"确定要清空所有消声吗？清空后将无法恢复")) ClearMufflingElements();
      }
      break;
    default:
      if (item == 0) {
        if (Confirm(L"确定要删除字幕吗？删除后将无法恢复")) RemoveSubtitleElement(id);
      } else if (item == 1) {
        if (Confirm(L"确定要清空所有字幕吗？清空后将无法恢复")) ClearSubtitleElements();
      }
      break;
  }
}
