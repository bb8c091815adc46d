#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IAboutWnd;
class IComonProgressWnd;
class ILoginWnd;
class IMainWnd;
class ISelectWnd;
class ITextToAudioWnd;
class IThirdPartLoginWnd;

// The window manager (UIMgr) as the logic layer reaches it; installed into the logic manager at
// start-up (LogicMgr::SetUIMgr). UI thread only. Every getter answers the window while it is
// open and null once it has closed, so a late result reaches nobody.
class IUIMgr {
 public:
  virtual ~IUIMgr() = default;

  // Loads the skin package and the text and colour files; the result is not used.
  virtual bool Init() = 0;
  // Creates and shows the main window; false when it could not be made.
  virtual bool CreateMainWnd() = 0;
  // The main window, null before CreateMainWnd.
  virtual std::shared_ptr<IMainWnd> GetIMainWnd() = 0;
  // The "main window created" flag that the logic manager sets at start-up and clears at exit.
  virtual bool IsMainWndCreated() const = 0;
  virtual void SetMainWndCreated(bool created) = 0;

  virtual std::shared_ptr<ISelectWnd> GetSelectAnchorWnd() = 0;
  virtual std::shared_ptr<ISelectWnd> GetSelectBgmWnd() = 0;
  virtual std::shared_ptr<ISelectWnd> GetSelectAudioEffectWnd() = 0;
  virtual std::shared_ptr<ISelectWnd> GetSelectTextTemplateWnd() = 0;
  virtual std::shared_ptr<ILoginWnd> GetLoginWnd() = 0;
  virtual std::shared_ptr<IThirdPartLoginWnd> GetWexinLoginWnd() = 0;
  virtual std::shared_ptr<IThirdPartLoginWnd> GetQQLoginWnd() = 0;
  virtual std::shared_ptr<IAboutWnd> GetAboutWnd() = 0;
  virtual std::shared_ptr<IComonProgressWnd> GetComonProgressWnd() = 0;
  // The dubbing page's text-to-speech pop-up.
  virtual std::shared_ptr<ITextToAudioWnd> GetTextToAudioWnd() = 0;

  // Shows the progress window modally over the main window; returns when it has closed.
  virtual bool ShowComonProgressWnd(const std::wstring& text) = 0;
  // Shows the login window modally over the main window; false when one is open already.
  virtual bool ShowLoginWnd(const std::wstring& notice, int flag, int value) = 0;
  // Shows the about and settings window modally on a tab (0 user centre, 1 settings, 2 about).
  virtual bool ShowAboutWnd(int tab) = 0;
  // A short-lived notice on the main window.
  virtual bool ShowToast(const std::wstring& text, const std::string& tag, int leftInset) = 0;
  // The application's exit command.
  virtual void ExitApp() = 0;
  // The text shown for a task error: a fixed text for a known code, the given text otherwise.
  virtual std::wstring GetErrorCodeText(const std::wstring& text, int32_t errorCode) = 0;
};
