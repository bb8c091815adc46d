#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/SharedRecords.h"
#include "ui/BasePopWnd.h"

class CAboutWnd;
class CClientCloseTipWnd;
class CComonProgressWnd;
class CFeedbackWnd;
class CLoginWnd;
class CPopWndMsgBox;
class CQQLoginWnd;
class CThirdPartLoginWnd;
class CWexinLoginWnd;

// The process-wide window manager: the main window (default parent of pop-ups), the open
// modal pop-ups closed together at exit, the pop-ups running the browser loop, and the
// single-instance show pattern.
class UIMgr {
 public:
  static UIMgr& Instance();

  // Prepares the skin engine: the package "Resource" beside the program (base folder
  // "QvAudio", text and colour tables) and the brand words of the channel in every title and
  // text. False, with the reason logged, when the package cannot be read: no window can be
  // built without it.
  bool Init(void* instance, const std::string& channel);

  // The exit once it is decided: closes every pop-up, those running a browser loop too, and
  // runs the main window's exit step now, or once the last browser loop has returned.
  void BeginExit();
  // The exit's question about unfinished tasks; true to go on with the exit. The question
  // stands only while a task is unfinished: once the last one has ended (OnTaskEnded) it is
  // withdrawn and the exit goes on, as an exit with nothing running does.
  bool ConfirmExitWithTasks(const std::function<bool()>& hasUnfinishedTask);
  // A task has ended: an open box that stood only for what the task was doing goes.
  void OnTaskEnded();

  std::shared_ptr<BaseWnd> GetMainWnd() const { return _mainWnd; }
  // prepareExit is the main window's exit step, run when the last browser host ends during
  // an exit.
  void SetMainWnd(std::shared_ptr<BaseWnd> mainWnd, std::function<void()> prepareExit);

  // The text-to-speech editors' pickers and pop-ups (registered by their area at start-up; see
  // EditorWindowOpeners.h). A picker that is not registered chooses nothing and answers false.
  static struct EditorWindowOpeners& EditorOpeners();
  bool ShowSelectAnchorWnd(std::string& voiceId, int mode, DuiLib::HWND parent);
  bool ShowSelectAudioEffectWnd(DuiLib::HWND parent, std::string& effectId);
  bool ShowSelectBgmWnd(std::wstring& musicId, int mode, std::wstring& localPath);
  bool ShowSelectTextTemplateWnd(DuiLib::HWND parent, std::wstring& text);
  bool ShowPolyphonicWnd(std::wstring& text, DuiLib::HWND parent, const std::wstring& display);
  bool ShowSensitiveWordsWnd(std::wstring& text, const std::wstring& marked);
  bool ShowTextToAudioWnd(std::string& clipJson, DuiLib::HWND parent);
  // The open dubbing pop-up (the receiver of caller tag "15"), null when none is open.
  std::shared_ptr<class ITextToAudioWnd> GetTextToAudioWnd() const;

  void AddPopWndMgr(BaseWnd* pWnd);
  void RemoveWnd(BaseWnd* pWnd);
  void CloseAllWnd();
  void AddBrowserHostWnd(BasePopWnd* pWnd);
  void RemoveBrowserHostWnd(BasePopWnd* pWnd);

  bool IsExiting() const { return _isExiting; }
  void SetExiting() { _isExiting = true; }
  // The flag never goes back in a running program; tests that exit start the next one fresh.
  void ResetExitingForTests() { _isExiting = false; }
  const std::vector<BaseWnd*>& GetPopWnds() const { return _popWnds; }
  const std::vector<BasePopWnd*>& GetBrowserHostWnds() const { return _browserHostWnds; }

  // The single-instance pattern: false when the window is open; otherwise construct, fill,
  // show centred over the parent (null: the main window), copy the results and let it go.
  template <class W, class Fill, class Copy>
  bool ShowSingle(std::shared_ptr<W>& member, DuiLib::HWND parent, Fill fill, Copy copy) {
    if (member) return false;
    member = std::make_shared<W>();
    fill(*member);
    member->ShowPopupCentered(parent, 1);
    copy(*member);
    member.reset();
    return true;
  }

  // Modal message boxes. Results: -1 close button, 0 OK, 1 Cancel, -100 closed otherwise (Esc,
  // the exit closing every pop-up, a skin that cannot be built).
  int ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon, int showCancel);
  int ShowMsgBoxOn(DuiLib::HWND parent, const std::wstring& title, const std::wstring& text,
                   int icon, int showCancel);
  int ShowMsgBoxEx(const MsgBoxParam& param, DuiLib::HWND parent, const std::wstring& checkText,
                   bool* checked);
  int ShowMsgBoxParam(const MsgBoxParam& param, DuiLib::HWND parent);
  // A 3-second notice centred on the parent (null: the main window) right of leftInset.
  bool ShowToast(const std::wstring& text, const std::string& tag, DuiLib::HWND parent,
                 int leftInset);
  // The text to show for an error code of a result: fixed texts for the program's own codes,
  // the service's message otherwise.
  static std::wstring GetErrorCodeText(const std::wstring& text, int code);

  // The close prompt over the main window; choice: 1 tray, 2 exit, -1 closed without choice.
  bool ShowClientCloseTipWnd(int& choice);
  // The progress window over the main window, modal until its owner closes it.
  bool ShowComonProgressWnd(const std::wstring& actionText);
  std::shared_ptr<CComonProgressWnd> GetComonProgressWnd() const { return _progressWnd; }
  bool ShowFeedbackWnd(DuiLib::HWND parent);

  // The account windows (parent null: the main window). The login window shows "登录成功" on
  // its parent once it has closed with a user logged in; the QR windows open on the given page
  // and scene, or empty to wait for the page the logic hands them.
  bool ShowLoginWnd(const std::wstring& notice, int flag, int number, DuiLib::HWND parent);
  std::shared_ptr<CLoginWnd> GetLoginWnd() const { return _loginWnd; }
  bool ShowWexinLoginWnd(DuiLib::HWND parent, const std::string& url, const std::string& scene);
  std::shared_ptr<CThirdPartLoginWnd> GetWexinLoginWnd() const;
  bool ShowQQLoginWnd(DuiLib::HWND parent, const std::string& url, const std::string& scene);
  std::shared_ptr<CThirdPartLoginWnd> GetQQLoginWnd() const;
  // The about and settings window over the main window on a tab: 0 user centre, 1 settings,
  // 2 about.
  bool ShowAboutWnd(int tab);
  std::shared_ptr<CAboutWnd> GetAboutWnd() const { return _aboutWnd; }

  bool _mainWndCreated = false;
  bool _mainWndShown = false;

 private:
  UIMgr() = default;
  struct MsgBoxRequest {
    MsgBoxRequest(DuiLib::HWND p, std::wstring t, std::wstring x, int i, int c,
                  const std::wstring* ok = nullptr, const std::wstring* cancel = nullptr)
        : parent(p),
          title(std::move(t)),
          text(std::move(x)),
          icon(i),
          showCancel(c),
          okText(ok),
          cancelText(cancel) {}
    DuiLib::HWND parent = nullptr;
    std::wstring title;
    std::wstring text;
    int icon = 2;
    int showCancel = 1;
    const std::wstring* okText = nullptr;
    const std::wstring* cancelText = nullptr;
    std::wstring checkText;
    bool* checked = nullptr;
    // Looked at when a task ends while the box is open: true withdraws it.
    std::function<bool()> withdrawWhen;
  };
  struct OpenMsgBox {
    CPopWndMsgBox* box;
    const std::function<bool()>* withdrawWhen;
  };
  int RunMsgBox(const MsgBoxRequest& request);
  DuiLib::HWND MainHwnd() const;

  std::vector<OpenMsgBox> _openMsgBoxes;
  std::shared_ptr<CClientCloseTipWnd> _closeTipWnd;
  std::shared_ptr<CComonProgressWnd> _progressWnd;
  std::shared_ptr<CFeedbackWnd> _feedbackWnd;
  std::shared_ptr<CLoginWnd> _loginWnd;
  std::shared_ptr<CWexinLoginWnd> _wexinLoginWnd;
  std::shared_ptr<CQQLoginWnd> _qqLoginWnd;
  std::shared_ptr<CAboutWnd> _aboutWnd;
  std::shared_ptr<BaseWnd> _mainWnd;
  std::function<void()> _prepareExit;
  bool _isExiting = false;
  std::vector<BasePopWnd*> _browserHostWnds;
  std::vector<BaseWnd*> _popWnds;
};
