#pragma once

#include <memory>
#include <string>

struct GetThirdPartLoginInfoMsg;
struct GetThirdPartLoginStatuMsg;

// The login window (CLoginWnd) while it is open.
class ILoginWnd {
 public:
  virtual ~ILoginWnd() = default;

  // The SMS code request failed; the text is ready to show.
  virtual void OnGetPhoneVerCodeFailed(const std::wstring& errorText) = 0;
  // A login finished; the text explains a failure.
  virtual void OnLoginResult(const std::wstring& errorText, bool success) = 0;
  // The WeChat QR page to show has arrived.
  virtual void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) = 0;
  // One poll of a WeChat scan has answered.
  virtual void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) = 0;
};
