#pragma once

#include <string>

// The shared progress window (CComonProgressWnd) while it is open.
class IComonProgressWnd {
 public:
  virtual ~IComonProgressWnd() = default;

  // Sets the progress bar "pro_action" to the percent.
  virtual void SetProgressValue(int percent) = 0;
  // Shows the text beside the bar.
  virtual void ShowFileName(const std::wstring& text) = 0;
  // Closes the window; its modal loop returns the result.
  virtual void ClosePopup(int result) = 0;
};
