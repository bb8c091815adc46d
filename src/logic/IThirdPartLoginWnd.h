#pragma once

#include <memory>

struct GetThirdPartLoginInfoMsg;
struct GetThirdPartLoginStatuMsg;

// The WeChat (CWexinLoginWnd) or QQ (CQQLoginWnd) login window while it is open.
class IThirdPartLoginWnd {
 public:
  virtual ~IThirdPartLoginWnd() = default;

  // The QR or login page to show has arrived.
  virtual void OnGetThirdPartLoginInfo(const std::shared_ptr<GetThirdPartLoginInfoMsg>& msg) = 0;
  // One poll answered: success closes the window with result 1, otherwise it polls again.
  virtual void OnGetThirdPartLoginStatu(const std::shared_ptr<GetThirdPartLoginStatuMsg>& msg) = 0;
};
