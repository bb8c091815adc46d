#pragma once

#include <memory>
#include <string>

#include "ui/BaseWnd.h"

namespace DuiLib {
class CControlUI;
}

// The drop-down pickers of the editors: a small captionless pop-up above the button that
// opened it. A click on one of its buttons "btn_1".."btn_N" hands that button's user data to
// the opening button; a click elsewhere, Escape or the focus going away hands back an empty
// value. Either way the opening button gets exactly one "my_select", then the picker closes
// and deletes itself.
class CSelectDropDownWnd : public BaseWnd {
 public:
  struct Settings {
    const wchar_t* className;
    const wchar_t* title;
    const wchar_t* skin;
    int buttonCount;
  };

  ~CSelectDropDownWnd() override;

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;
  bool IsHandedBack() const { return _isHandedBack; }

 protected:
  bool OnEscape() override;
  CSelectDropDownWnd(DuiLib::HWND parent, DuiLib::CControlUI* owner, const Settings& settings);
  // Shows the picker at (x, y) in screen coordinates. On failure the owner still gets its one
  // (empty) "my_select" and false comes back; the caller then deletes the object.
  bool Open(int x, int y);
  // Makes and opens a picker of the derived kind; null (the object gone) when it failed.
  template <class Picker>
  static Picker* MakeOpen(DuiLib::HWND parent, DuiLib::CControlUI* owner, int x, int y) {
    auto* wnd = new Picker(parent, owner);
    if (wnd->Open(x, y)) return wnd;
    delete wnd;
    return nullptr;
  }
  void InitWindow() override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  bool OnButtonNotify(void* param);
  // Sets the owner's user data, sends "my_select" and starts closing; only the first call
  // of an opening does anything.
  void HandBack(const std::wstring& value);

  DuiLib::HWND _parent;
  // Cleared when the owner goes away first, so nothing is sent to a dead control.
  std::shared_ptr<DuiLib::CControlUI*> _owner;
  int _buttonCount;
  bool _isHandedBack = false;
  bool _isOpening = false;
};
