#include "ProfileSet.h"
#include "WebView.h"

#include "webengine/WebEngine.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QWebEngineProfile>

#include <optional>

namespace webengine {
namespace {

class Engine : public IEngine {
 public:
  bool Start(const QString& userAgent, const QString& acceptLanguage) override {
    _profiles.emplace(userAgent, acceptLanguage);
    return true;
  }

  std::unique_ptr<IWebView> CreateView(QWidget* parent, const ViewSettings& settings,
                                       IViewEvents* events) override {
    if (!_profiles) return nullptr;
    return std::make_unique<WebView>(*_profiles, parent, settings, events);
  }

  bool FlushCookies(const QString&) override {
    // Qt WebEngine writes a profile's cookies itself, a little after each change and when the
    // profile closes, and offers no call to hurry that: nothing is written now.
    return false;
  }

  void Shutdown() override { _profiles.reset(); }

 private:
  std::optional<ProfileSet> _profiles;
};

}  // namespace
}  // namespace webengine

extern "C" __attribute__((visibility("default"))) webengine::IEngine* qv_webengine_create() {
  return new webengine::Engine();
}
