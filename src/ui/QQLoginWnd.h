/*
 * Declares the QQ variant of CThirdPartLoginWnd, overriding its status request, its failure text
 * and its window lookup.
 */
#pragma once

#include "ui/ThirdPartLoginWnd.h"

// The QQ QR login window.
class CQQLoginWnd : public CThirdPartLoginWnd {
 public:
  CQQLoginWnd();

 protected:
  void RequestStatus(const std::string& scene) override;
  std::wstring PageFailedText() const override { return L"打开QQ扫码登录页面失败!"; }
  std::shared_ptr<CThirdPartLoginWnd> OpenWindowOfKind() const override;
};
