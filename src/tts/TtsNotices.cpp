/*
 * Routes each notice to an installed observer first and to the real user interface only when there
 * is none. Two function-level statics carry the state: the observer and the set of windows with an
 * open busy notice. Closing a busy notice has an effect only after one was shown for the same
 * window.
 */
#include "tts/TtsNotices.h"

#include "duilib/WindowWnd.h"

#include "ui/BaseWnd.h"
#include "ui/UIMgr.h"

#include <set>

namespace {

std::function<void(const TtsNotice&)>& Observer() {
  static std::function<void(const TtsNotice&)> observer;
  return observer;
}

// A set, not a count: two busy notices on one window are ended by a single close.
std::set<DuiLib::HWND>& BusyWindows() {
  static std::set<DuiLib::HWND> windows;
  return windows;
}

// True means the observer took the notice, so callers showing a toast or message box stop there.
bool Observed(TtsNotice::Kind kind, DuiLib::HWND window, const std::wstring& text) {
  if (!Observer()) return false;
  Observer()(TtsNotice{kind, window, text});
  return true;
}

// The program's window object behind a native window, when it is one of ours.
BaseWnd* WindowOf(DuiLib::HWND window) {
  return window ? dynamic_cast<BaseWnd*>(DuiLib::CWindowWnd::FromHWND(window)) : nullptr;
}

}  // namespace

void TtsNotices::Toast(DuiLib::HWND window, const std::wstring& text) {
  if (!Observed(TtsNotice::kToast, window, text)) UIMgr::Instance().ShowToast(text, "", window, 0);
}

void TtsNotices::MuteToast(DuiLib::HWND window) {
  const std::wstring text = L"您的系统已静音！";
  if (Observed(TtsNotice::kMuteToast, window, text)) return;
  if (BaseWnd* wnd = WindowOf(window)) wnd->ShowMuteToast();
}

void TtsNotices::ShowBusy(DuiLib::HWND window, const std::wstring& text) {
  // Recorded before anyone is told, so IsBusy already answers true inside the observer.
  BusyWindows().insert(window);
  if (Observed(TtsNotice::kBusy, window, text)) {
    // An observed notice still disables the window, keeping input blocked as the header promises.
    if (DuiLib::IsWindow(window)) DuiLib::EnableWindow(window, false);
  } else if (BaseWnd* wnd = WindowOf(window)) {
    wnd->ShowBusyToast(text);
  } else if (DuiLib::IsWindow(window)) {
    DuiLib::EnableWindow(window, false);
  }
}

void TtsNotices::CloseBusy(DuiLib::HWND window) {
  if (BusyWindows().erase(window) == 0) return;
  // The result is ignored on purpose: the window has to be released whether or not someone is
  // watching.
  Observed(TtsNotice::kBusyClosed, window, {});
  if (BaseWnd* wnd = WindowOf(window)) {
    wnd->HideBusyToast();
  } else if (DuiLib::IsWindow(window)) {
    DuiLib::EnableWindow(window, true);
  }
}

bool TtsNotices::IsBusy(DuiLib::HWND window) { return BusyWindows().count(window) != 0; }

void TtsNotices::Tip(DuiLib::HWND window, const std::wstring& text) {
  if (Observed(TtsNotice::kMessage, window, text)) return;
  UIMgr::Instance().ShowMsgBoxOn(window, L"温馨提示", text, 1, 0);
}

void TtsNotices::SetObserver(std::function<void(const TtsNotice&)> observer) {
  // Passing an empty function brings the real notices back.
  Observer() = std::move(observer);
}
