#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "ui/BaseWnd.h"

// A one-line notice over its owner window, optionally with a busy animation (kind 5) or the
// mute icon (kind 6). It closes itself after its duration (none when 0 or below) and deletes
// itself once its window is gone.
class CShowToastWnd : public BaseWnd {
 public:
  static constexpr int kKindBusy = 5;
  static constexpr int kKindMute = 6;
  static constexpr DuiLib::UINT_PTR kCloseTimer = 10001;

  CShowToastWnd();
  ~CShowToastWnd() override;

  void Setup(const std::wstring& text, const std::string& tag, int duration, int leftInset,
             int kind);
  void SetTipText(const std::wstring& text);
  // The text as one line: each run of line breaks and tabs becomes one blank.
  static std::wstring OneLine(const std::wstring& text);
  // The one way a notice is raised: a toast with the text over the owner, shown without taking
  // the focus; null when the window cannot be made. Any other toast of that owner closes first,
  // so notices never pile up on one another. ownerWnd, when given, is told when it has gone.
  static CShowToastWnd* Raise(DuiLib::HWND owner, const std::wstring& text, const std::string& tag,
                              int duration, int leftInset, int kind, BaseWnd* ownerWnd = nullptr);
  // The toast shown over the owner, null when none.
  static CShowToastWnd* FindOn(DuiLib::HWND owner);
  // Whether a toast object is still alive at this address.
  static bool IsLiveToast(const CShowToastWnd* toast);

  // The window whose toast member points here; told when this toast is gone.
  void SetOwnerWnd(BaseWnd* owner) { _ownerWndId = owner ? owner->GetWindowId() : 0; }
  // Whether this toast stands over that window. A toast whose window has gone stands over none,
  // whatever window is made later at the same address.
  bool IsOver(DuiLib::HWND owner) const;
  const std::wstring& GetText() const { return _text; }
  int GetKind() const { return _kind; }
  int GetDuration() const { return _duration; }

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;

  // Top-left corner of a toast of the given size centred in the owner's part right of the
  // left inset and below the top inset.
  static DuiLib::POINT Place(const DuiLib::RECT& owner, int leftInset, int topInset,
                             DuiLib::SIZE size);
  // The place moved back inside the work area past each edge the owner itself stays within:
  // a toast wider than its owner must not leave the screen, yet it follows an owner that does.
  static DuiLib::POINT KeepOnScreen(DuiLib::POINT at, DuiLib::SIZE size, const DuiLib::RECT& owner,
                                    const DuiLib::RECT& work);

 protected:
  void InitWindow() override;
  void OnFinalMessage(DuiLib::HWND hWnd) override;

 private:
  int _duration = 3000;
  std::wstring _text;
  std::string _tag;
  int _x = -1;
  int _y = -1;
  int _leftInset = 0;
  int _topInset = 0;
  int _kind = 4;
  std::uint64_t _ownerWndId = 0;
  // Weak: cleared when the owner's window is destroyed.
  QPointer<QWidget> _ownerHost;
  bool _hasOwner = false;

 private:
  // Creates the window over the owner and shows it; false (and the object deleted) when the
  // window cannot be made.
  static CShowToastWnd* Show(DuiLib::HWND owner, CShowToastWnd* toast);
  // Lays the toast out over its owner as the owner stands now and shows it.
  void ShowOverOwner();

  // Set while the toast waits for an owner still being made to come on the screen.
  std::unique_ptr<QObject> _ownerShowWatch;
};
