#include <QApplication>
#include <QOpenGLContext>

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "browser/BrowserControls.h"
#include "browser/CefMgr.h"
#include "webengine/EngineTestSupport.h"

namespace {

// "--gl-sharing": after a start made as the client makes it (the engine's settings before the
// application object), no GL context exists until the engine is loaded, which then has the one
// it shares with the windows. The exit code says which part failed.
int CheckGlSharing() {
  if (QOpenGLContext::globalShareContext() != nullptr) return 4;
  if (CefMgr::Instance().Engine() == nullptr) return 5;
  const bool shared = QOpenGLContext::globalShareContext() != nullptr &&
                      QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts);
  CefMgr::ShutdownCef();
  return shared ? 0 : 6;
}

}  // namespace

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
  int result = 0;
  if (argc == 2 && std::strcmp(argv[1], "--gl-sharing") == 0) {
    result = CheckGlSharing();
  } else {
    RegisterBrowserControls();
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
    CefMgr::ShutdownCef();
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
