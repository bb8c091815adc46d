#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/BaseWnd.h"

// A skinned pop-up menu: closes as soon as it loses the focus or Esc is pressed, and deletes
// itself once its window is gone. Up, Down, Home and End walk the rows of its "menulist" and
// Return or space chooses one, as a click does; opened from the keyboard, its first row has
// the focus.
class CMenuWnd : public BaseWnd {
 public:
  // Where the fixed menus report the chosen index (the message manager's hidden window unless
  // a test puts its own sink here).
  using ReportSink = std::function<void(uint32_t msgId, uintptr_t index)>;
  static void SetReportSink(ReportSink sink);
  static void Report(uint32_t msgId, uintptr_t index);

  CMenuWnd();
  ~CMenuWnd() override;

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  virtual void ShowMenu(DuiLib::HWND owner, int x, int y);
  // The two texts are not used. The menu opens at (x, y), moved left or up so that it stays in
  // the work area of the screen it opens on.
  virtual bool CreateMenu(DuiLib::HWND parent, const wchar_t* unused1, const wchar_t* unused2,
                          const std::wstring& skinPath, int x, int y);
  // Top-left of a menu of the given size opened at pt: left of the point when it would pass the
  // work area's right edge, above it when it would pass the bottom, never off the top-left.
  static DuiLib::POINT Place(DuiLib::POINT pt, DuiLib::SIZE size, const DuiLib::RECT& work);
  static DuiLib::RECT WorkAreaAt(DuiLib::POINT pt);
  // Before the menu is created: it was opened from the keyboard.
  void SetOpenedByKeys(bool byKeys) { _openedByKeys = byKeys; }

 protected:
  bool OnEscape() override;
  virtual DuiLib::LRESULT OnKillFocus(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled);
  void OnFinalMessage(DuiLib::HWND hWnd) override;
  // Keeps the menu's rectangle on the screen it opens on.
  void KeepOnScreen();

 private:
  bool _openedByKeys = false;
};
