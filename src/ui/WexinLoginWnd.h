/*
 * Supplies CThirdPartLoginWnd with the WeChat parts: the status request, the page failure text and
 * the open window.
 */
#pragma once

#include "ui/ThirdPartLoginWnd.h"

// The WeChat QR login window.
class CWexinLoginWnd : public CThirdPartLoginWnd {
 public:
  CWexinLoginWnd();

 protected:
  void RequestStatus(const std::string& scene) override;
  std::wstring PageFailedText() const override { return L"打开微信扫码登录页面失败!"; }
  std::shared_ptr<CThirdPartLoginWnd> OpenWindowOfKind() const override;
};
