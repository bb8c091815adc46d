#pragma once

#include <memory>
#include <string>
#include <vector>

#include "duilib/UIEvents.h"
#include "logic/IMainWnd.h"
#include "pages/IMainWndHost.h"
#include "pages/MainWndRules.h"
#include "ui/BaseWnd.h"

namespace DuiLib {
class CButtonUI;
class CControlUI;
class CLabelUI;
class CTabLayoutUI;
class CTreeNodeUI;
class CTreeViewUI;
}  // namespace DuiLib

class MainWndTray;
class MainWndUserArea;

// The client's one top-level window: the tool tree on the left, the ten tool pages in
// "tab_body", the title bar with the user area and service links, the adverts, the tray icon
// and the background timers.
class MainWnd : public BaseWnd, public DuiLib::INotifyUI, public IMainWnd {
 public:
  // Timer ids of the background requests.
  static constexpr DuiLib::UINT_PTR kUpdateTimer = 100001;
  static constexpr DuiLib::UINT_PTR kUserStatusTimer = 100002;
  static constexpr DuiLib::UINT_PTR kDailyReportTimer = 100003;
  static constexpr DuiLib::UINT_PTR kProfileTimer = 100004;
  static constexpr DuiLib::UINT kMsgTrayNotify = 2024;
  static constexpr DuiLib::UINT kMsgToolSelected = 2025;

  explicit MainWnd(IMainWndHost& host);
  ~MainWnd() override;

  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  // Tools and pages.
  bool SelectTool(unsigned tool);
  int GetCurrentTool() const { return _memory.currentTool; }
  int GetPreviousTool() const { return _memory.previousTool; }
  // The "tab_body" item (0..9), null when missing. A page not built yet is built here, in its
  // place and hidden unless its item is shown; once the exit has begun none is built.
  DuiLib::CControlUI* GetPageItem(int item);
  DuiLib::CControlUI* GetPageOfTool(int tool);
  // The item when its page has been built, else null.
  DuiLib::CControlUI* GetBuiltPageItem(int item) const;
  bool GetTaskCenterNodePos(int& x, int& y) const;
  bool GetGoTaskCenterPos(int& x, int& y) const;
  void SetTaskCenterBadge(int count);
  void ShowAndActivate() override;
  void OnConfigMenuItem(int index) override;
  void CreateShadow();
  void ShowGoTaskCenterTip();

  // The logic layer's view of the window.
  IPageBody* GetPage(int pageKind) override;
  IPageTextToAudio* GetPageTextToAudio() override;
  // Timers the logic's results arm; each runs once and waits for the next result.
  bool GetTimerFlag(int timerId) const override;
  void SetTimerFlag(int timerId, bool armed) override;
  void StartTimer(int timerId, int periodMs) override;
  void StopTimer(int timerId) override;
  void CloseMainWnd(int result) override;

  // The exit in two halves: hide and stop, then close once every browser has gone.
  void PrepareExit();
  void FinishExit();
  void SetBrowsersClosed() { _browsersClosed = true; }
  bool IsExitPrepared() const { return _exitPrepared; }
  // The close button's handling.
  void OnCloseButton();
  bool HasTray() const;

  // The user area and the adverts.
  void OnUserLogin() override;
  void OnUserLogout(int reason) override;
  bool HasClientAdv2Ctrl() const override;
  void ShowClientAdv2(bool show, const std::wstring& imagePath, int width, int height,
                      int urlLocation, const std::wstring& clickUrl) override;
  void ShowClientAdv3(bool show, const std::string& advId, const std::wstring& imagePath,
                      const std::wstring& clickUrl, int width, int height,
                      int urlLocation) override;

  DuiLib::CTreeViewUI* GetToolTree() const { return _tree; }
  DuiLib::CTreeNodeUI* FindToolNode(int tool) const;
  DuiLib::LRESULT OnDropFiles(const std::vector<std::wstring>& files, bool& handled) override;

 protected:
  DuiLib::LRESULT OnCreate(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                           bool& handled) override;
  void InitWindow() override;
  DuiLib::LRESULT OnClose(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled) override;
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM,
                               bool& handled) override;
  virtual void OnTrayNotify(DuiLib::WPARAM wParam, DuiLib::LPARAM lParam);
  // Escape first closes a QR panel that is open.
  bool OnEscape() override;

 private:
  // A QR panel of the title bar and the button that opens it.
  struct QrPanel {
    const wchar_t* panel;
    const wchar_t* button;
    std::wstring (*image)(const std::string& channel);
  };
  static const QrPanel kQrPanels[];
  // What a click on a control of the window does, by the control's name.
  struct ClickRoute {
    const wchar_t* name;
    void (*handle)(MainWnd& wnd, DuiLib::TNotifyUI& msg);
  };
  static const ClickRoute kClickRoutes[];

  // Shows the QR panel while the mouse is on its button or on the panel itself, and hides it
  // when the keys leave the button.
  void BindQrPanel(const QrPanel& qr);
  // Return, space, a click or a tap on a QR button shows its panel, or hides it again.
  void OnQrButton(DuiLib::TNotifyUI& msg);
  void OnSettingButton(DuiLib::TNotifyUI& msg);
  void OnReturnButton(bool fromKeyboard);
  void OnGoTaskCenterButton();
  // The tool tree's notifications: the looks of its rows and the tool a row opens.
  void OnTreeNotify(DuiLib::TNotifyUI& msg, const std::wstring& type);
  void BuildToolTree();
  DuiLib::CTreeNodeUI* BuildToolNode(int tool, DuiLib::CTreeNodeUI* parent);
  void SetNodeLook(DuiLib::CTreeNodeUI* node, bool hot);
  void OnTabSelect(int newItem, int oldItem);
  void ApplyNavigationMode(int tool);
  void OfferDubbingHelp();
  void OnTimerFired(DuiLib::UINT_PTR id);
  void ArmDailyReport();
  void KillOnce(DuiLib::UINT_PTR id);
  bool* TimerFlag(int timerId);
  void OpenAddress(const std::wstring& address);
  DuiLib::CControlUI* Find(const wchar_t* name) const;
  // Whatever holds the item's place: the page, or its stand-in until it is built.
  DuiLib::CControlUI* TabItemAt(int item) const;

  IMainWndHost& _host;
  MainWndRules::ToolMemory _memory;
  bool _browsersClosed = false;
  bool _exitPrepared = false;
  bool _exitFinished = false;
  bool _updateArmed = false;
  bool _userStatusArmed = false;
  bool _profileArmed = false;
  bool _dubbingHelpOffered = false;
  std::unique_ptr<MainWndTray> _tray;
  DuiLib::CTreeViewUI* _tree = nullptr;
  DuiLib::CTreeNodeUI* _root = nullptr;
  DuiLib::CTreeNodeUI* _group = nullptr;
  DuiLib::CTabLayoutUI* _tabBody = nullptr;
  DuiLib::CLabelUI* _title = nullptr;
  std::unique_ptr<MainWndUserArea> _userArea;
};
