#pragma once

#include <optional>
#include <string>
#include <vector>

namespace journey {

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  int CenterX() const { return x + w / 2; }
  int CenterY() const { return y + h / 2; }
  bool Empty() const { return w <= 0 || h <= 0; }
  bool Contains(const Box& inner) const {
    return inner.x >= x && inner.y >= y && inner.x + inner.w <= x + w && inner.y + inner.h <= y + h;
  }
};

// One control as the program laid it out: its rectangle on the screen and its state.
struct UiControl {
  int depth = 0;
  std::string name;
  std::string cls;
  Box box;
  std::string flags;  // v visible, e enabled, s selected, f focused, r framed
  std::string text;
  bool Visible() const { return flags.find('v') != std::string::npos && !box.Empty(); }
  bool Enabled() const { return flags.find('e') != std::string::npos; }
  bool Selected() const { return flags.find('s') != std::string::npos; }
  bool Focused() const { return flags.find('f') != std::string::npos; }
  // The focus frame is drawn around it.
  bool Framed() const { return flags.find('r') != std::string::npos; }
};

// One shown top-level window; `controls` in tree order (each after its container).
struct UiWindow {
  unsigned long xid = 0;
  Box box;
  bool enabled = false;
  // It has the keyboard: keys typed now go to it.
  bool active = false;
  std::string title;
  std::string cls;
  std::vector<UiControl> controls;
  // The first visible control of that name (and text, when given).
  const UiControl* Find(const std::string& name, const std::string& text = {}) const;
  // Visible controls whose text holds the given text.
  std::vector<const UiControl*> WithText(const std::string& text) const;
  // Every visible control of the name, in tree order.
  std::vector<const UiControl*> All(const std::string& name) const;
  // The control that has the keys, or null.
  const UiControl* Focused() const;
  // The text a person reads on a control: its own, else the first inside it (a menu row's or a
  // navigation entry's label); with a name, only that of the control of the name inside it.
  std::string TextOn(const UiControl& c, const std::string& name = {}) const;
  // The text on the control that has the keys; empty when none has them.
  std::string FocusedText() const;
};

inline bool HasFocus(const UiControl& c) { return c.Focused(); }

// Asks the running program where its windows and controls are (see the client's UI probe).
// Empty when the program does not answer.
std::optional<std::vector<UiWindow>> ReadWindows(const std::string& socketPath);

}  // namespace journey
