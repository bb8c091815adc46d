#pragma once

#include <functional>
#include <string>

#include "duilib/UIDefs.h"

// The editors' one way to toasts, busy notices and message boxes, so the shared ones can take
// over in one place. A busy notice disables its window until it is closed.
struct TtsNotice {
  enum Kind { kToast, kMuteToast, kBusy, kBusyClosed, kMessage };
  Kind kind = kToast;
  DuiLib::HWND window = nullptr;
  std::wstring text;
};

class TtsNotices {
 public:
  // A 3-second notice over the window.
  static void Toast(DuiLib::HWND window, const std::wstring& text);
  // "您的系统已静音！": the window stays usable.
  static void MuteToast(DuiLib::HWND window);
  static void ShowBusy(DuiLib::HWND window, const std::wstring& text);
  // Enables the window again; nothing when no busy notice is open on it.
  static void CloseBusy(DuiLib::HWND window);
  static bool IsBusy(DuiLib::HWND window);
  // A modal message titled "温馨提示" with the error icon and no Cancel.
  static void Tip(DuiLib::HWND window, const std::wstring& text);

  // Tests watch the notices instead of seeing windows (and no message box waits for a click).
  static void SetObserver(std::function<void(const TtsNotice&)> observer);
};
