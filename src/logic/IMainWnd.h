#pragma once

#include <string>

class IPageBody;
class IPageTextToAudio;

// Ids of the main window's timers that keep the background checks going; each fires once.
inline constexpr int TIMER_ID_CHECK_UPDATE = 100001;
inline constexpr int TIMER_ID_CHECK_USER_STATU = 100002;
inline constexpr int TIMER_ID_GET_LOGIN_USER_INFO = 100004;

// The main window (MainWnd) as the logic layer reaches it. Its timer handler kills the timer
// that fired, clears that timer's flag and makes the timer's request (LogicMgr::CheckUpdate,
// CheckUserStatu, GetLoginUserInfo("")); the logic layer arms the timers again.
class IMainWnd {
 public:
  virtual ~IMainWnd() = default;

  // The page of that kind (PageKind 0 to 9), null when it does not exist.
  virtual IPageBody* GetPage(int pageKind) = 0;
  // The text-to-speech page (kind 0), null when it does not exist.
  virtual IPageTextToAudio* GetPageTextToAudio() = 0;

  // The armed flag of a timer.
  virtual bool GetTimerFlag(int timerId) const = 0;
  virtual void SetTimerFlag(int timerId, bool armed) = 0;
  // Starts the window timer (it fires every period until stopped).
  virtual void StartTimer(int timerId, int periodMs) = 0;
  virtual void StopTimer(int timerId) = 0;

  // Shows, restores and activates the window.
  virtual void ShowAndActivate() = 0;
  // Closes the window with the result when its native window still exists; nothing otherwise.
  virtual void CloseMainWnd(int result) = 0;

  // Refreshes the user area and calls every page's login operation.
  virtual void OnUserLogin() = 0;
  // Resets the user area and calls every page's logout operation (reason 1 user, 2 invalid).
  virtual void OnUserLogout(int reason) = 0;
  // Carries out an item of the main settings menu.
  virtual void OnConfigMenuItem(int item) = 0;

  // Whether the window has its side-advert control (ShowClientAdv2 is called only then).
  virtual bool HasClientAdv2Ctrl() const = 0;
  // Shows or hides the side advert; urlLocation is the click kind.
  virtual void ShowClientAdv2(bool show, const std::wstring& imagePath, int width, int height,
                              int urlLocation, const std::wstring& clickUrl) = 0;
  // Shows the alert advert and counts the showing.
  virtual void ShowClientAdv3(bool show, const std::string& advId, const std::wstring& imagePath,
                              const std::wstring& clickUrl, int width, int height,
                              int urlLocation) = 0;
};
