#pragma once

#include "webengine/WebEngine.h"

#include <QObject>
#include <QPointer>

class QWebEngineView;
class QWebEnginePage;
class QWebEngineDownloadRequest;
class QWebChannel;

namespace webengine {

class ProfileSet;
struct ProfileEntry;
class RequestFilter;

// One browser on Qt WebEngine: a QWebEngineView child of the window, its page on the chosen
// profile, the request filter, the bridge channel and the downloads of its page.
class WebView : public QObject, public IWebView {
  Q_OBJECT
 public:
  WebView(ProfileSet& profiles, QWidget* parent, const ViewSettings& settings, IViewEvents* events);
  ~WebView() override;

  QWidget* Widget() override;
  void Load(const QUrl& url) override;
  void Reload() override;
  void Stop() override;
  bool IsLoading() const override { return _loading; }
  QUrl Url() const override;
  void RequestClose() override;
  void Detach() override;
  void RunScript(const QString& script, std::function<void(const QVariant&)> done) override;

  // The engine's own: at shutdown, and for downloads of this page.
  void DropPage();
  bool OwnsPage(const QWebEnginePage* page) const;
  void HandleDownload(QWebEngineDownloadRequest* request);
  // From the request filter.
  int FilterRequest(const QUrl& url, const QString& method, QUrl& referrer);
  void FetchForCapture(const QUrl& url);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Wire();
  void InstallBridge(const QStringList& names);
  void OpenBridge();
  void WatchKeys();

  ProfileSet& _profiles;
  QString _cachePath;
  ProfileEntry* _profile = nullptr;
  IViewEvents* _events;
  QPointer<QWebEngineView> _view;
  QWebEnginePage* _page = nullptr;
  RequestFilter* _filter = nullptr;
  QWebChannel* _channel = nullptr;
  bool _channelOpen = false;
  QPointer<QWidget> _keyTarget;
  bool _loading = false;
};

}  // namespace webengine
