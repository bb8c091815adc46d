/*
 * Sets the WeChat login window's class, title and skin, asks the account logic for a QR code's
 * scan status by scene, and finds the window through UIMgr.
 */
#include "ui/WexinLoginWnd.h"

#include "logicmgr/LogicMgr.h"
#include "ui/AccountServices.h"
#include "ui/UIMgr.h"

CWexinLoginWnd::CWexinLoginWnd() {
  SetClassAndTitle(L"RkMediaWexinLoginWndClass007", L"微信登录");
  _skinPath = L"WexinLoginWnd/WexinLoginWnd.xml";
}

void CWexinLoginWnd::RequestStatus(const std::string& scene) {
  AccountLogic().GetWeChatQrCodeScanStatu(scene, "");
}

std::shared_ptr<CThirdPartLoginWnd> CWexinLoginWnd::OpenWindowOfKind() const {
  return UIMgr::Instance().GetWexinLoginWnd();
}
