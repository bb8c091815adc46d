#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

#include "browser/BrowserControls.h"
#include "browser/CefMgr.h"
#include "webengine/EngineTestSupport.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  engine_test::PrepareEngineProcess();
  CefMgr::Instance().InitCef(L"");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  RegisterBrowserControls();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CefMgr::ShutdownCef();
  return result;
}
