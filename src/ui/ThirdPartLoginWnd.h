#pragma once

#include <string>

#include "logic/IThirdPartLoginWnd.h"
#include "ui/BasePopWnd.h"

class IBrowserControl;

// A QR login pop-up hosting the provider's login page in an embedded browser: it polls the
// service for the scan every 2 seconds until the service reports the login done, then closes.
// The login itself is the application logic's business. The QQ and WeChat windows differ only
// in their names, skin, poll request and failure text.
class CThirdPartLoginWnd : public BasePopWnd, public IThirdPartLoginWnd {
 public:
  static constexpr DuiLib::UINT_PTR kPollTimer = 100001;
  static constexpr DuiLib::UINT kPollMs = 2000;

  ~CThirdPartLoginWnd() override;

  // Filled by the window manager before it shows the window.
  void SetLoginPage(const std::string& url, const std::string& scene);
  const std::string& GetLoginPageUrl() const { return _url; }
  const std::string& GetScene() const { return _scene; }
  // Whether the next status poll is waiting for its timer.
  bool IsPollArmed() const { return _pollArmed; }

  // IThirdPartLoginWnd
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) override;
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) override;

  // Reached through the browser's load end while the window is open; nothing to do today.
  virtual void OnBrowserLoadEnd(const std::wstring& url, int httpStatus);
  bool OnCloseButton(void* param) override;

 protected:
  CThirdPartLoginWnd();
  void InitWindow() override;
  DuiLib::LRESULT OnTimer(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                          bool& handled) override;
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& handled) override;

  // One status poll of this window's kind.
  virtual void RequestStatus(const std::string& scene) = 0;
  // The toast shown when the service gives no login page.
  virtual std::wstring PageFailedText() const = 0;
  // The open window of this kind, for the browser's load-end forwarder.
  virtual std::shared_ptr<CThirdPartLoginWnd> OpenWindowOfKind() const = 0;

 private:
  bool OnButtonNotify(void* param);
  void CloseBrowser();

  DuiLib::CControlUI* _btnMax = nullptr;
  DuiLib::CControlUI* _btnRestore = nullptr;
  IBrowserControl* _browser = nullptr;
  std::string _url;
  std::string _scene;
  bool _pollArmed = false;
};
