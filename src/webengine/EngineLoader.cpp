#include "webengine/EngineLoader.h"

#include "webengine/GlSharing.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace webengine {
namespace {

IEngine* g_engine = nullptr;
bool g_tried = false;
std::string g_error;

}  // namespace

QString ModulePath() {
  const QByteArray chosen = qgetenv("QV_WEBENGINE_MODULE");
  if (!chosen.isEmpty()) return QString::fromLocal8Bit(chosen);
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libQvWebEngine.so"));
}

IEngine* LoadedEngine() { return g_engine; }

IEngine* LoadEngine(const QString& userAgent, const QString& acceptLanguage, std::string* error) {
  if (!g_tried) {
    g_tried = true;
    // Chromium refuses to start its sandbox for root; the helper process then dies at once.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ShareGlContextWithEngine();
    const QByteArray path = ModulePath().toLocal8Bit();
    void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* why = ::dlerror();
      g_error = std::string("browser engine module not loaded: ") + (why ? why : path.constData());
    } else {
      using Factory = IEngine* (*)();
      auto factory = reinterpret_cast<Factory>(::dlsym(module, kEngineFactorySymbol));
      IEngine* engine = factory ? factory() : nullptr;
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
  g_engine->Shutdown();
  delete g_engine;
  g_engine = nullptr;
}

}  // namespace webengine
