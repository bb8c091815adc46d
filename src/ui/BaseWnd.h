#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"
#include "duilib/WndShadow.h"

class CShowToastWnd;

// The base of every top-level window: a frameless skinned window built from an XML skin of the
// package, dragged by the skin's caption, sized at its size box, maximised to the work area,
// with round corners, dropped files and message hooks.
class BaseWnd : public DuiLib::CWindowWnd {
 public:
  using MessageHook =
      std::function<void(DuiLib::HWND, DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM)>;

  BaseWnd();
  ~BaseWnd() override;

  DuiLib::LPCTSTR GetWindowClassName() const override { return _className.c_str(); }
  DuiLib::UINT GetClassStyle() const override { return 0x80B; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  virtual bool Create(DuiLib::HWND parent, int x = 0, int y = 0);
  virtual void CloseWindow(DuiLib::UINT result);
  virtual void BringToFront();

  // The title passes through the brand-word replacement of the current channel.
  void SetClassAndTitle(const std::wstring& className, const std::wstring& title);
  // A null key is ignored; a key already present keeps its first hook.
  void AddMessageHook(const void* key, MessageHook hook);

  // A toast over this window. Unless keepOwnerEnabled is set the window is disabled until the
  // caller enables it again (busy notices: kind 5, duration -1). A previous toast of this
  // window closes first.
  void ShowToast(const std::wstring& text, int kind = 4, const std::string& tag = "",
                 int duration = 3000, int leftInset = 0, bool keepOwnerEnabled = true);
  // The busy notice that holds the window until HideBusyToast.
  void ShowBusyToast(const std::wstring& text, int leftInset = 0);
  void HideBusyToast();
  // The system output is muted: a notice with the mute icon, the window stays usable.
  void ShowMuteToast(int leftInset = 0);
  // The toast still shown over this window, null once it has gone.
  CShowToastWnd* GetToast() const { return _toast; }
  void CloseToast();
  // Called by a toast when its window is gone.
  void OnToastGone(const CShowToastWnd* toast);

  const std::wstring& GetTitle() const { return _title; }
  const std::wstring& GetSkinPath() const { return _skinPath; }
  bool IsClosing() const { return _isClosing; }
  bool IsCreated() const { return _isCreated; }
  DuiLib::CPaintManagerUI& GetPaintManager() { return _pm; }
  DuiLib::CWndShadow& GetShadow() { return _shadow; }

  // Whether a live BaseWnd object sits at this address (the registry checks before calls).
  static bool IsLiveObject(const BaseWnd* wnd);
  // A number no other window of the process ever had, not even one made later at the same
  // address: what holds on to a window that may go away first asks for it by this number.
  std::uint64_t GetWindowId() const { return _windowId; }
  // The live window with this number, null once it is gone.
  static BaseWnd* FromWindowId(std::uint64_t id);
  // Destroys the windows still up that delete themselves (see OwnsItself), each freeing its
  // object: the program's way out does not wait for the timers that would close them.
  static void DestroySelfOwned();
  // The hit test in client coordinates; classUnderPoint is the class of the control there
  // (null when none).
  static int NcHitTest(DuiLib::POINT pt, const DuiLib::RECT& client, const DuiLib::RECT& sizeBox,
                       const DuiLib::RECT& caption, bool zoomed, const wchar_t* classUnderPoint);
  // Maximised position (relative to the monitor), size and tracking sizes.
  static void FillMinMaxInfo(const DuiLib::RECT& monitor, const DuiLib::RECT& work,
                             DuiLib::SIZE minInfo, DuiLib::MINMAXINFO& mmi);

 protected:
  virtual DuiLib::LRESULT OnCreate(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnClose(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnTimer(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnSysCommand(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnNcHitTest(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnNcActivate(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnGetMinMaxInfo(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                                          bool& handled);
  virtual DuiLib::LRESULT OnSize(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnNcCalcSize(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnNcPaint(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnPaint(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  virtual DuiLib::LRESULT OnDropFiles(const std::vector<std::wstring>& files, bool& handled);
  virtual void InitWindow();
  virtual bool IsCloseSwallowed() { return false; }
  // Escape goes to OnEscape, Return clicks _defaultButton (unless the focus is on another
  // button, which Return presses itself, or on a control with keys of its own); true when the
  // window took the key.
  bool PressKeyButton(DuiLib::WPARAM key, DuiLib::LPARAM flags);
  // What Escape does in this window, the one place any window handles it: by default it clicks
  // _escapeButton. True when the window took the key.
  virtual bool OnEscape();
  // For a window that nobody holds and that deletes itself once its window is gone (a notice
  // or an animation closing on its own timer): DestroySelfOwned takes it down at exit.
  void OwnsItself();

  DuiLib::CPaintManagerUI _pm;
  std::wstring _className;
  std::wstring _title;
  std::wstring _skinPath;
  bool _isClosing = false;
  bool _isCreated = false;
  DuiLib::DWORD _style = 0x00CF0000;
  DuiLib::DWORD _exStyle = 0;
  DuiLib::CWndShadow _shadow;
  bool _shadowEnabled = true;
  std::map<std::uintptr_t, MessageHook> _hooks;
  CShowToastWnd* _toast = nullptr;
  std::uint64_t _windowId = 0;
  // The buttons that Escape and Return press, by name (empty: none), as a dialog's keys do.
  std::wstring _escapeButton;
  std::wstring _defaultButton;
  // A dialog: the keys are on one of its controls, framed, from the moment it first shows
  // (see CFocusNavigator::FocusInitial, with _defaultButton as the fallback).
  bool _focusOnOpen = false;

 private:
  bool _openFocused = false;
};
