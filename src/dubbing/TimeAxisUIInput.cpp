// The time axis's mouse, keys and menus: seeking and zooming on the axis, the play head's
// drag and keys, pressing, dragging and deleting elements, and the menus with their commands.
#include <algorithm>
#include <vector>

#include "dubbing/TimeAxisDefaultPrompts.h"
#include "dubbing/TimeAxisMath.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/UIManager.h"

using namespace DuiLib;
using namespace timeaxis;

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
        DeleteSelected();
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
  // The click put the play head there: its keys step on from it, as a clicked clip's move the
  // clip. The axis itself has no keys of its own to move anything. Framed at once, every
  // click: the keys land on a control the pointer did not press, which nothing else would show.
  if (m_pManager) m_pManager->Navigator().HandKeysTo(_playHandle, true);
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
      if (MovePlayHeadByKey(*event)) return false;
      if (event->chKey == VK_SPACE) {
        PlayPauseByKey();
        return false;
      }
      // The axis's own keys (Delete for the selected element, its menu) work on the play head
      // too, where a click on the ruler or a track leaves them.
      if (event->chKey == VK_DELETE || event->chKey == VK_BACK || IsMenuKey(*event)) {
        DoEvent(*event);
        return false;
      }
      return true;
    default:
      return true;
  }
}

bool CTimeAxisUI::MovePlayHeadByKey(const TEventUI& event) {
  if (_duration <= 0) return false;
  const auto key = static_cast<UINT>(event.wParam);
  int64_t t = 0;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      t = KeyStepTime(_playPos, _msPerTick, _duration, key == VK_RIGHT,
                      (event.wKeyState & MK_CONTROL) != 0);
      break;
    case VK_PRIOR:
    case VK_NEXT: {
      CContainerUI* view = ScrollParent();
      const int width = view ? static_cast<int>(view->GetPos().Width()) : 0;
      t = GridStepTime(_playPos, RulerMinorMs(_msPerTick), PageStepCount(width, _msPerTick),
                       _duration, key == VK_NEXT);
      break;
    }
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
  if (m_pManager) m_pManager->Navigator().HandKeysTo(_playHandle, true);
  // As a drag does: the owner hears of it and the video follows.
  if (ClampInt(t) != _playPos) SetPlayPos(ClampInt(t), true);
  return true;
}

void CTimeAxisUI::PlayPauseByKey() {
  if (_callback) _callback->OnPlayPauseKey(_ctx1, _ctx2, _ctxN);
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
    case UIEVENT_SETFOCUS:
      // Reached by Tab out of sight, the element is brought into view; one a click focused is
      // in view already and stays where the pointer found it.
      if (!InView(ctrl)) ShowElement(ctrl);
      return true;
    case UIEVENT_KEYDOWN:
      if (event->chKey == VK_DELETE || event->chKey == VK_BACK) {
        // The element with the keys goes, whichever is selected: a keyboard user reaches an
        // element by Tab without choosing it.
        DeleteElement(kind, ElementId(ctrl));
        return false;
      }
      if (event->chKey == VK_LEFT || event->chKey == VK_RIGHT) {
        MoveElementByKey(kind, ctrl, *event);
        return false;
      }
      // As on the play head, space plays and pauses the preview; Return still chooses the
      // element.
      if (event->chKey == VK_SPACE) {
        PlayPauseByKey();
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
  const std::string id = ElementId(ctrl);
  // The pressed element shows above those it overlaps.
  _tracks[kind]->Raise(ctrl);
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
  SetElementTimes(kind, d.id, ctrl, begin, t);
}

void CTimeAxisUI::SetElementTimes(int kind, const std::string& id, COptionUI* ctrl, int oldBegin,
                                  const Times& t) {
  _model.SetTimes(kind, id, ClampInt(t.begin), ClampInt(t.end));
  PlaceElementControl(kind, ctrl);
  KeepTimeOrder(kind, ctrl);
  if (_callback) _callback->OnElementChanged(kind, id, _ctx1, _ctx2, _ctxN);
  if (kind != kAudioElement || t.begin == oldBegin) return;
  if (!_model.MoveLinkedSubtitles(id)) return;
  for (const auto& [subId, sub] : _model.Subtitles()) {
    if (sub->_audioId != id) continue;
    if (COptionUI* c = FindElementControl(kSubtitleElement, subId)) {
      PlaceElementControl(kSubtitleElement, c);
      KeepTimeOrder(kSubtitleElement, c);
    }
  }
  if (_callback) _callback->OnElementChanged(kSubtitleElement, "", _ctx1, _ctx2, _ctxN);
  SubtitlesChanged();
}

void CTimeAxisUI::MoveElementByKey(int kind, COptionUI* ctrl, const TEventUI& event) {
  // Subtitles follow their clip and are never dragged; nor does an element move under a drag,
  // whose release would count the key's move twice.
  if (kind == kSubtitleElement || _duration <= 0 || _drag[kind].pressed) return;
  const std::string id = ElementId(ctrl);
  int begin = 0;
  int end = 0;
  if (!_model.GetSpan(kind, id, nullptr, &begin, &end)) return;
  if (m_pManager) m_pManager->Navigator().HandKeysTo(ctrl, true);
  // As a press does: the element is chosen (the page shows its settings) and drawn on top.
  _tracks[kind]->Raise(ctrl);
  if (!ctrl->IsSelected()) {
    ctrl->Selected(true, true);
    if (!IsAlive(kind, id, ctrl)) return;
  }
  // The same limits as a drag: a move keeps the length and stays within the video.
  const int64_t length = std::max(end - begin, 0);
  const bool forward = event.chKey == VK_RIGHT;
  const int64_t t = KeyStepTime(begin, _msPerTick, _duration - length, forward,
                                (event.wKeyState & MK_CONTROL) != 0);
  if (t != begin) SetElementTimes(kind, id, ctrl, begin, {t, t + length});
  if (IsAlive(kind, id, ctrl)) ShowElement(ctrl);
}

ITimeAxisPrompts& CTimeAxisUI::Prompts() const {
  return _prompts ? *_prompts : CTimeAxisDefaultPrompts::Instance();
}

bool CTimeAxisUI::Confirm(const wchar_t* text) { return Prompts().Ask(L"提示", text) == 0; }

void CTimeAxisUI::OpenMenu(CControlUI* owner, CControlUI* anchor,
                           const std::vector<ITimeAxisPrompts::MenuItem>& items,
                           const TEventUI& event) {
  Prompts().ShowMenu(owner, items, 33 * static_cast<int>(items.size()),
                     ToScreen(MenuPoint(event, anchor)), event.bFromKeyboard);
}

void CTimeAxisUI::DeleteSelected() {
  for (int kind : {kAudioElement, kMufflingElement, kSubtitleElement}) {
    const std::string id = SelectedId(kind);
    if (!id.empty()) {
      DeleteElement(kind, id);
      return;
    }
  }
}

void CTimeAxisUI::DeleteElement(int kind, const std::string& id) {
  switch (kind) {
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
  // Delete and Backspace ask for this: wherever the keys are once the question has gone (the
  // heir of the element, or the element kept), they show it as after any key, even where a
  // click had chosen the element.
  if (CControlUI* focus = m_pManager ? m_pManager->GetFocus() : nullptr) {
    m_pManager->Navigator().HandKeysTo(focus, true);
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
  OpenMenu(this, event.pSender, items, event);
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
  OpenMenu(ctrl, ctrl, items, event);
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
  const std::string id = ElementId(ctrl);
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
