#pragma once

#include <string>

#include "logic/IComonProgressWnd.h"
#include "ui/BasePopWnd.h"

namespace DuiLib {
class CProgressUI;
class CTabLayoutUI;
}  // namespace DuiLib

// The progress window of long work (the media plug-in installation): an action text, a bar
// and a percentage. Unless it is closable the user cannot close it: its owner does.
class CComonProgressWnd : public BasePopWnd, public IComonProgressWnd {
 public:
  static constexpr DuiLib::UINT_PTR kStepTimer = 100;

  explicit CComonProgressWnd(const std::wstring& actionText);

  void SetActionText(const std::wstring& text);
  void ShowFileName(const std::wstring& text) override;
  void SetProgressValue(int percent) override;
  void ClosePopup(int result) override {
    BasePopWnd::ClosePopup(static_cast<DuiLib::UINT>(result));
  }
  using BasePopWnd::ClosePopup;

  void SetAutoAdvance(int stepIntervalMs, int stepLimit) {
    _autoAdvance = true;
    _stepInterval = stepIntervalMs;
    _stepLimit = stepLimit;
  }
  void SetClosable(bool closable) { _closable = closable; }
  void SetOpenPath(const std::wstring& path) { _openPath = path; }
  int GetStep() const { return _step; }

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  // The action text as the label shows it: wrapped in the window's font and colour unless it
  // brings its own.
  static std::wstring MakeActionText(const std::wstring& text);

 protected:
  void InitWindow() override;
  bool OnOpenClick(void* param);

 private:
  void ShowActionText(const std::wstring& text);

  int _stepLimit = 98;
  int _step = 0;
  int _stepInterval = 0;
  bool _autoAdvance = false;
  bool _closable = false;
  DuiLib::CControlUI* _closeButton = nullptr;
  DuiLib::CControlUI* _openButton = nullptr;
  DuiLib::CProgressUI* _progress = nullptr;
  DuiLib::CTabLayoutUI* _pages = nullptr;
  std::wstring _actionText;
  std::wstring _openPath;
};
