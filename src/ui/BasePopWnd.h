#pragma once

#include "ui/BaseWnd.h"

class QEventLoop;

// The base of every modal pop-up: shown over a parent (the main window when none is given),
// registered with the window registry, run in its own modal loop or, for pop-ups hosting a
// browser, in the browser engine's loop.
class BasePopWnd : public BaseWnd {
 public:
  BasePopWnd();
  ~BasePopWnd() override;

  DuiLib::UINT ShowModal() override;
  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  // A negative position (or size) means "centre" (or "keep the size").
  virtual void ShowPopup(int x, int y, int width, int height, DuiLib::HWND parent, int mode);
  virtual void ShowPopupAt(int x, int y, DuiLib::HWND parent, int mode);
  virtual void ShowPopupCentered(DuiLib::HWND parent, int mode);
  virtual void ClosePopup(DuiLib::UINT result);
  virtual bool OnCloseButton(void* param);
  virtual void RunPopup();
  virtual void RunCefLoop();

  bool IsBrowserHost() const { return _isBrowserHost; }
  int GetShowMode() const { return _showMode; }
  // The result the last modal loop ended with (the WM_CLOSE wParam).
  DuiLib::UINT GetModalResult() const { return _modalResult; }

 protected:
  DuiLib::LRESULT OnClose(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled) override;
  void InitWindow() override;
  void BindCloseButton();
  // Creates over the parent, or over the main window when the parent is null.
  bool CreateOver(DuiLib::HWND parent);
  void ApplyShowMode();

  bool _isBrowserHost = false;
  int _showMode = 1;

 private:
  bool _inModalLoop = false;
  DuiLib::UINT _modalResult = 0;
  QEventLoop* _cefLoop = nullptr;
};
