/*
 * Loads the browser engine module once per process and holds the one engine it makes. LoadEngine
 * prepares the environment and the shared GL context, opens the module, calls its factory and
 * starts the engine; the outcome, engine or error text, stays in the globals for later calls.
 */
#include "webengine/EngineLoader.h"

#include "platform/LibraryLoader.h"
#include "webengine/GlSharing.h"

#include <unistd.h>

#include <cstdlib>

namespace webengine {
namespace {

IEngine* g_engine = nullptr;
// Set before the attempt, so a failed load is not tried again: later calls answer null with the
// same text in g_error. UnloadEngine leaves it set.
bool g_tried = false;
std::string g_error;

}  // namespace

QString ModulePath() {
  return QString::fromStdString(
      platform::OwnModulePath("libQvWebEngine.so", "QV_WEBENGINE_MODULE"));
}

IEngine* LoadedEngine() { return g_engine; }

IEngine* LoadEngine(const QString& userAgent, const QString& acceptLanguage, std::string* error) {
  if (!g_tried) {
    g_tried = true;
    // Chromium refuses to start its sandbox for root; the helper process then dies at once.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ShareGlContextWithEngine();
    using Factory = IEngine* (*)();
    Factory factory = nullptr;
    const platform::OpenedLibrary module =
        platform::OpenLibrary(ModulePath().toStdString(), {{kEngineFactorySymbol, factory}});
    if (module.handle == nullptr) {
      g_error = "browser engine module not loaded: " + module.error;
    } else {
      IEngine* engine = factory();
      if (engine == nullptr) {
        g_error = "browser engine module has no engine";
      } else if (!engine->Start(userAgent, acceptLanguage)) {
        g_error = "browser engine did not start";
        delete engine;
      } else {
        g_engine = engine;
      }
    }
  }
  if (g_engine == nullptr && error != nullptr) *error = g_error;
  return g_engine;
}

void UnloadEngine() {
  if (g_engine == nullptr) return;
  // Shutdown ends the browsers and profiles while the engine object still exists.
  g_engine->Shutdown();
  delete g_engine;
  g_engine = nullptr;
}

}  // namespace webengine
