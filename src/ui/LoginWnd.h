#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "logic/ILoginWnd.h"
#include "ui/BasePopWnd.h"

class IBrowserControl;
namespace DuiLib {
class CButtonUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace DuiLib

// The login pop-up: a phone number with an SMS code, or the WeChat QR code that the window
// shows itself by loading the service's QR page in a hidden embedded browser and capturing the
// QR picture the page downloads. Buttons lead to the QQ QR window and to the separate WeChat
// QR window, which also takes over when no picture arrives in time. The window never talks to
// the service itself: it asks the application logic, whose results come back through the
// window manager's getter.
class CLoginWnd : public BasePopWnd, public ILoginWnd {
 public:
  static constexpr DuiLib::UINT_PTR kCountdownTimer = 10003;
  static constexpr DuiLib::UINT_PTR kScanPollTimer = 100001;
  static constexpr DuiLib::UINT_PTR kQrHandOverTimer = 100002;
  // The window's notices are centred on the whole window: its form fills it, with no picture
  // panel at the left for them to keep clear of.
  static constexpr int kToastInset = 0;

  CLoginWnd();
  ~CLoginWnd() override;

  // 0 valid; 1 empty, 2 not 11 characters long, 3 not starting with "1", 4 a character that is
  // not a digit; message gets the text to show.
  static int CheckPhoneNumber(std::wstring& message, const std::wstring& phone);
  // The text to show for a code that cannot be sent, empty for a code of digits only.
  static std::wstring CheckVerCode(const std::wstring& code);
  // Whether the address is one of the WeChat open platform's QR pictures (the host is the
  // setting "wechat_open_domain" of "QvAudioUrl.ini", the platform's own by default).
  static bool IsQrPictureUrl(const std::wstring& url);
  // Once no QR picture arrived in time, every later login window of the process opens on the
  // phone tab and sends WeChat logins to the separate window.
  static bool IsQrMovedToOwnWindow();
  static void SetQrMovedForTests(bool moved);
  // What the time is for the code countdown: the steady clock, or a test's own (none resets).
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static void SetClockForTests(Clock clock);

  void SetNotice(const std::wstring& text, int flag, int number);

  // ILoginWnd
  void OnGetPhoneVerCodeFailed(const std::wstring& errorText) override;
  void OnLoginResult(const std::wstring& errorText, bool success) override;
  void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) override;
  void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) override;

  // The capture rule of the embedded browser: true while a login window is open and the
  // address is a QR picture; the picture then goes to the open window.
  static bool IsQrCodeUrl(const std::wstring& url);
  static void OnCapturedResponse(const std::wstring& url, const std::string& body);

  const std::string& GetQrState() const { return _qrState; }
  const std::string& GetQrPageUrl() const { return _qrPageUrl; }
  int GetCountdown() const { return _countdown; }
  // Whether the next scan-status poll is waiting for its timer.
  bool IsPollArmed() const { return _pollArmed; }

 protected:
  void InitWindow() override;
  DuiLib::LRESULT OnTimer(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                          bool& handled) override;

 private:
  static bool StartsWithQrPrefix(const std::wstring& url, const std::wstring& prefix);
  const std::wstring _qrPicturePrefix;
  bool OnOptionNotify(void* param);
  bool OnButtonNotify(void* param);
  void OnSendCodeClick();
  void OnLoginClick();
  void OnWechatClick();
  void OnQQClick();
  void OnPhoneClick();
  void ShowQrPicture(const std::string& body);
  void RequestScanStatus();
  void ArmPoll();
  void DisarmPoll();
  void HandOverQr();
  void ShowCountdown();
  void Toast(const std::wstring& text);
  std::wstring PhoneText() const;

  std::wstring _noticeText;
  int _noticeFlag = 0;
  int _noticeNumber = 0;
  int _countdown = 0;
  std::chrono::steady_clock::time_point _codeSent;
  DuiLib::CTabLayoutUI* _tabOper = nullptr;
  DuiLib::CLabelUI* _qrLabel = nullptr;
  DuiLib::COptionUI* _optCode = nullptr;
  DuiLib::COptionUI* _optPassword = nullptr;
  DuiLib::CEditUI* _editPhone = nullptr;
  DuiLib::CControlUI* _rowCode = nullptr;
  DuiLib::CEditUI* _editCode = nullptr;
  DuiLib::CButtonUI* _btnSendCode = nullptr;
  DuiLib::CControlUI* _rowPassword = nullptr;
  DuiLib::CButtonUI* _btnWechat = nullptr;
  DuiLib::CButtonUI* _btnQQ = nullptr;
  DuiLib::CButtonUI* _btnPhone = nullptr;
  IBrowserControl* _browser = nullptr;
  std::string _qrState;
  std::string _qrPageUrl;
  bool _pollingStarted = false;
  bool _pollArmed = false;
};
