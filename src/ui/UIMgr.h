#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/SharedRecords.h"
#include "ui/BasePopWnd.h"

class CPopWndMsgBox;

// The process-wide window manager: the main window (default parent of pop-ups), the open
// modal pop-ups closed together at exit, the pop-ups running the browser loop, and the
// single-instance show pattern.
class UIMgr {
 public:
  static UIMgr& Instance();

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
  };
  int RunMsgBox(const MsgBoxRequest& request);
  DuiLib::HWND MainHwnd() const;

  std::vector<CPopWndMsgBox*> _openMsgBoxes;
  std::shared_ptr<BaseWnd> _mainWnd;
  std::function<void()> _prepareExit;
  bool _isExiting = false;
  std::vector<BasePopWnd*> _browserHostWnds;
  std::vector<BaseWnd*> _popWnds;
};
