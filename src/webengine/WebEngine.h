#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

// The browser engine as the browser area drives it. The engine itself (Qt WebEngine) lives in a
// module loaded on first use, so that programs which never show a page do not pay for loading
// it at every start; nothing in this header names an engine type.
namespace webengine {

// Per browser; read when the browser is made.
struct ViewSettings {
  // Empty: the engine's shared in-memory profile, kept while the engine runs. Otherwise the
  // profile kept in that folder, with its cookies on disk (session cookies too); it goes when
  // its last browser goes.
  QString cachePath;
  bool pluginsDisabled = false;
  bool contextMenuDisabled = false;
  // The page's window gets one function per name; calls arrive at IViewEvents::OnBridgeCall.
  QStringList bridgeFunctions;
};

struct LoadResult {
  QUrl url;
  bool ok = false;
  // The engine shows its own error page for this load.
  bool errorPage = false;
  int errorCode = 0;
  QString errorText;
  int httpStatus = 0;
};

struct DownloadInfo {
  quint32 id = 0;
  QUrl url;
  QString suggestedName;
  QString path;  // the full path once chosen
  qint64 received = 0;
  qint64 total = -1;
  bool finished = false;
  bool succeeded = false;
};

// What a browser tells its owner. Every call arrives on the UI thread.
class IViewEvents {
 public:
  virtual ~IViewEvents() = default;
  virtual void OnLoadStarted(const QUrl& url) = 0;
  virtual void OnLoadFinished(const LoadResult& result) = 0;
  virtual void OnLoadingState(bool loading, bool canGoBack, bool canGoForward) = 0;
  virtual void OnTitleChanged(const QString& title) = 0;
  // A link or script asked for a new window; nothing opens by itself.
  virtual void OnPopupRequested(const QUrl& target) = 0;
  // The page called window.close().
  virtual void OnCloseRequested() = 0;
  // false cancels the navigation.
  virtual bool OnNavigationRequested(const QUrl& url, bool mainFrame) = 0;
  // Before every resource request: 0 cancels it, anything else lets it go on. `referrer`
  // may be set to send another Referer.
  virtual int OnResourceRequest(const QUrl& url, const QString& method, QUrl& referrer) = 0;
  // true: fetch the response body once more for the owner (OnResponseCaptured).
  virtual bool OnWantCapture(const QUrl& url) = 0;
  virtual void OnResponseCaptured(const QUrl& url, int httpStatus, int requestStatus,
                                  const QByteArray& body) = 0;
  // A page function of the bridge was called. `frameUrl` is the URL of the page that called.
  virtual void OnBridgeCall(const QString& name, const QVariantList& args,
                            const QUrl& frameUrl) = 0;
  // Answers the full path to save to; empty cancels the download.
  virtual QString OnDownloadRequested(const DownloadInfo& info) = 0;
  virtual void OnDownloadUpdated(const DownloadInfo& info) = 0;
  // Ctrl+S style shortcuts: true when the owner took the key.
  virtual bool OnKeyPressed(int key, Qt::KeyboardModifiers modifiers) = 0;
  virtual void OnRenderCrashed() = 0;
  // The page asks for files to upload; `acceptTypes` are the entries of the input's "accept"
  // (types such as "image/png" and extensions such as ".png"). true when the owner answered
  // with a dialog of its own: `chosen` then holds the files picked, empty when cancelled.
  // false leaves it to the engine's dialog.
  virtual bool OnFileDialog(bool /*multiple*/, const QStringList& /*acceptTypes*/,
                            QStringList& /*chosen*/) {
    return false;
  }
  // A script of the page shown at `pageUrl` asks for an alert, a confirm or a prompt: true
  // shows nothing (a confirm or a prompt then answers as cancelled).
  virtual bool OnScriptDialogSuppressed(const QUrl& /*pageUrl*/) { return false; }
  // The page asks whether it may be left (its leave handler gave a message). true when the
  // owner answered in `leave`; false shows the engine's question.
  virtual bool OnLeavePageDialog(bool& /*leave*/) { return false; }
};

// One browser: a native child widget of a window, shown over its control's rectangle.
class IWebView {
 public:
  virtual ~IWebView() = default;
  virtual QWidget* Widget() = 0;
  virtual void Load(const QUrl& url) = 0;
  virtual void Reload() = 0;
  virtual void Stop() = 0;
  virtual bool IsLoading() const = 0;
  virtual QUrl Url() const = 0;
  // Runs the page's leave handlers, then reports OnCloseRequested.
  virtual void RequestClose() = 0;
  // Cuts every later event: the owner is going away.
  virtual void Detach() = 0;
  // Runs a script in the page; for tests and owners that drive a page.
  virtual void RunScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
};

// The engine of the process.
class IEngine {
 public:
  virtual ~IEngine() = default;
  // Once, on the UI thread with the application object made. False when the engine cannot
  // run here (its helper program or resources are missing).
  virtual bool Start(const QString& userAgent, const QString& acceptLanguage) = 0;
  virtual std::unique_ptr<IWebView> CreateView(QWidget* parent, const ViewSettings& settings,
                                               IViewEvents* events) = 0;
  // Writes the cookies of the profile kept in that folder to disk now; false when that was not
  // done (no such profile, or an engine that cannot be told to).
  virtual bool FlushCookies(const QString& cachePath) = 0;
  // Before the application object goes: every browser and profile is gone afterwards.
  virtual void Shutdown() = 0;
};

// The name of the module's one exported function: IEngine* (*)().
inline constexpr const char* kEngineFactorySymbol = "qv_webengine_create";

}  // namespace webengine
