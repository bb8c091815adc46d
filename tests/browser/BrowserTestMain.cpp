#include <QApplication>

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "browser/BrowserControls.h"
#include "browser/CefMgr.h"
#include "webengine/EngineTestSupport.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // The browsers read their site settings from a file of this run, never the user's own.
  std::string settings = (std::filesystem::temp_directory_path() / "qvbrowser-XXXXXX").string();
  if (::mkdtemp(settings.data()) == nullptr) return 1;
  const std::string folder = settings;
  settings += "/QvAudioUrl.ini";
  ::setenv("QV_URL_INI", settings.c_str(), 1);
  engine_test::PrepareEngineProcess();
  CefMgr::Instance().InitCef(L"");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  RegisterBrowserControls();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CefMgr::ShutdownCef();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
