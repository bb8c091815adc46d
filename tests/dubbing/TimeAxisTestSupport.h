#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "dubbing/ITimeAxisCallback.h"
#include "dubbing/ITimeAxisPrompts.h"
#include "dubbing/TimeAxisUI.h"
#include "duilib/TestWindow.h"

namespace axistest {

// Writes every callback as one line: "select 0 <id> 1", "removed 2 <id>", "zoom", "pos 1234".
class RecordingCallback : public ITimeAxisCallback {
 public:
  int OnPlayPosChanged(std::string&, std::string&, int) override {
    // The position is read back from the axis, so the line also shows that the new value is
    // already in place when the owner is told. Without an axis it is -1.
    log.push_back("pos " + std::to_string(axis ? axis->GetPlayPos() : -1));
    return 0;
  }
  int OnElementAdded(int kind, const std::string& id, std::string&, std::string&, int) override {
    return Log("added", kind, id);
  }
  int OnElementRemoved(int kind, const std::string& id, std::string&, std::string&, int) override {
    return Log("removed", kind, id);
  }
  int OnElementsCleared(int kind, std::string&, std::string&, int) override {
    return Log("cleared", kind, "");
  }
  int OnElementSelectChanged(int kind, const std::string& id, bool selected, std::string&,
                             std::string&, int) override {
    Log("select", kind, id + (selected ? " 1" : " 0"));
    // Runs after the line is logged, so whatever the hook causes comes later in the log.
    if (onSelect) onSelect(kind, id, selected);
    return 0;
  }
  int OnElementChanged(int kind, const std::string& id, std::string&, std::string&, int) override {
    return Log("changed", kind, id);
  }
  int OnZoomChanged(std::string&, std::string&, int) override {
    log.push_back("zoom " + std::to_string(axis ? axis->GetZoom() : -1));
    return 0;
  }
  int OnElementEdit(int kind, const std::string& id, std::string&, std::string&, int) override {
    return Log("edit", kind, id);
  }

  // Empties the log as it returns it, so the next call holds only what came since.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  CTimeAxisUI* axis = nullptr;
  std::vector<std::string> log;
  std::function<void(int, const std::string&, bool)> onSelect;

 private:
  int Log(const char* what, int kind, const std::string& id) {
    // The space is written even for an empty id: a clear reads "cleared 2 " with a trailing space,
    // and expected logs must have it too.
    log.push_back(std::string(what) + " " + std::to_string(kind) + " " + id);
    return 0;
  }
};

// Answers questions from a script (OK when it runs dry) and keeps the menus it was asked for.
class ScriptedPrompts : public ITimeAxisPrompts {
 public:
  struct Menu {
    DuiLib::CControlUI* owner;
    std::vector<MenuItem> items;
    int height;
    bool byKeys = false;
  };
  int Ask(const std::wstring& title, const std::wstring& text) override {
    asked.push_back(title + L"|" + text);
    // 0 is the OK answer; the tests script 1 for Cancel and 2 for Esc.
    if (answers.empty()) return 0;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowMenu(DuiLib::CControlUI* owner, const std::vector<MenuItem>& items, int height,
                DuiLib::POINT, bool byKeys) override {
    // Nothing opens here; a test makes the choice itself by sending "clickmenuitem" to the
    // recorded owner.
    menus.push_back({owner, items, height, byKeys});
  }
  std::deque<int> answers;
  std::vector<std::wstring> asked;
  std::vector<Menu> menus;
};

// Clicks, drags and keys go in through the window system (duilib/TestWindow.h).
inline void Press(DuiLib::HWND w, int x, int y) { duitest::Press(w, x, y); }
inline void RightPress(DuiLib::HWND w, int x, int y) { duitest::RightClick(w, x, y); }
inline void MoveTo(DuiLib::HWND w, int x, int y) { duitest::MoveTo(w, x, y); }
inline void Release(DuiLib::HWND w, int x, int y) { duitest::Release(w, x, y); }
inline void Key(DuiLib::HWND w, Qt::Key key) { duitest::KeyClick(w, key); }
inline void Wheel(DuiLib::HWND w, int x, int y, bool up, Qt::KeyboardModifiers mods) {
  const QPointF p(x, y);
  // One notch of a wheel is 120 in Qt. The event is delivered before this function returns.
  QWheelEvent e(p, w->mapToGlobal(p), QPoint(), QPoint(0, up ? 120 : -120), Qt::NoButton, mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

}  // namespace axistest
