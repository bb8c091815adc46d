#include "tts/TtsNotices.h"

#include "duilib/WindowWnd.h"

#include <QMessageBox>
#include <QToolTip>
#include <QWidget>

#include <set>

namespace {

std::function<void(const TtsNotice&)>& Observer() {
  static std::function<void(const TtsNotice&)> observer;
  return observer;
}

std::set<DuiLib::HWND>& BusyWindows() {
  static std::set<DuiLib::HWND> windows;
  return windows;
}

bool Observed(TtsNotice::Kind kind, DuiLib::HWND window, const std::wstring& text) {
  if (!Observer()) return false;
  Observer()(TtsNotice{kind, window, text});
  return true;
}

void ShowText(DuiLib::HWND window, const std::wstring& text) {
  QWidget* widget = window;
  if (!widget) return;
  QToolTip::showText(widget->mapToGlobal(widget->rect().center()), QString::fromStdWString(text),
                     widget, {}, 3000);
}

}  // namespace

void TtsNotices::Toast(DuiLib::HWND window, const std::wstring& text) {
  if (!Observed(TtsNotice::kToast, window, text)) ShowText(window, text);
}

void TtsNotices::MuteToast(DuiLib::HWND window) {
  const std::wstring text = L"您的系统已静音！";
  if (!Observed(TtsNotice::kMuteToast, window, text)) ShowText(window, text);
}

void TtsNotices::ShowBusy(DuiLib::HWND window, const std::wstring& text) {
  BusyWindows().insert(window);
  if (DuiLib::IsWindow(window)) DuiLib::EnableWindow(window, false);
  if (!Observed(TtsNotice::kBusy, window, text)) ShowText(window, text);
}

void TtsNotices::CloseBusy(DuiLib::HWND window) {
  if (BusyWindows().erase(window) == 0) return;
  if (DuiLib::IsWindow(window)) DuiLib::EnableWindow(window, true);
  Observed(TtsNotice::kBusyClosed, window, {});
  QToolTip::hideText();
}

bool TtsNotices::IsBusy(DuiLib::HWND window) { return BusyWindows().count(window) != 0; }

void TtsNotices::Tip(DuiLib::HWND window, const std::wstring& text) {
  if (Observed(TtsNotice::kMessage, window, text)) return;
  QMessageBox::critical(window, QString::fromStdWString(L"温馨提示"),
                        QString::fromStdWString(text));
}

void TtsNotices::SetObserver(std::function<void(const TtsNotice&)> observer) {
  Observer() = std::move(observer);
}
