/*
 * Supplies the QQ parts of the third-party login window: title, skin, status request and the
 * window instance, which comes from UIMgr.
 */
#include "ui/QQLoginWnd.h"

#include "logicmgr/LogicMgr.h"
#include "ui/AccountServices.h"
#include "ui/UIMgr.h"

CQQLoginWnd::CQQLoginWnd() {
  SetClassAndTitle(L"RkMediaQQLoginWndClass007", L"QQ登录");
  _skinPath = L"QQLoginWnd/QQLoginWnd.xml";
}

void CQQLoginWnd::RequestStatus(const std::string& scene) {
  AccountLogic().GetQQLoginStatu(scene, "");
}

std::shared_ptr<CThirdPartLoginWnd> CQQLoginWnd::OpenWindowOfKind() const {
  return UIMgr::Instance().GetQQLoginWnd();
}
