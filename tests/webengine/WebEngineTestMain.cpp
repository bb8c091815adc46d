#include <QApplication>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "webengine/EngineLoader.h"
#include "webengine/EngineTestSupport.h"

namespace {

// One run of a profile in a process of its own: "--load-in-profile <folder> <url>" loads the
// page into a browser of the profile kept in that folder, then ends the engine the way the
// client does at exit.
int LoadInProfile(const char* folder, const char* url) {
  webengine::IEngine* engine = webengine::LoadEngine(QString(), QString(), nullptr);
  if (engine == nullptr) return 2;
  QWidget window;
  window.resize(400, 300);
  window.show();
  engine_test::RecordingEvents events;
  webengine::ViewSettings settings;
  settings.cachePath = QString::fromLocal8Bit(folder);
  auto view = engine->CreateView(&window, settings, &events);
  view->Load(QUrl(QString::fromLocal8Bit(url)));
  const bool loaded = engine_test::WaitFor([&] { return !events.loads.empty(); });
  view.reset();
  webengine::UnloadEngine();
  return loaded && events.loads.front().ok ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  engine_test::PrepareEngineProcess();
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc == 4 && std::strcmp(argv[1], "--load-in-profile") == 0) {
    return LoadInProfile(argv[2], argv[3]);
  }
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  webengine::UnloadEngine();
  return result;
}
