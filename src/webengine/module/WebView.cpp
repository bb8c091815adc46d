/*
 * Runs one browser: a Qt WebEngine view and page on a profile taken from ProfileSet, with the
 * engine's signals, virtual calls and requests turned into calls on the owner's IViewEvents. Page,
 * RequestFilter and the signal handlers all go through the one _events pointer, which becomes null
 * when the owner detaches, so each use tests it first. Calls from page scripts take a longer road:
 * a console line makes OpenBridge set up the channel, and BridgeEndpoint then delivers them. The
 * page must be gone before its profile is released. Response bodies come from a second request,
 * and downloads arrive through ProfileSet.
 */
#include "WebView.h"

#include "BridgeEndpoint.h"
#include "BridgeScripts.h"
#include "ProfileSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace webengine {

class RequestFilter : public QWebEngineUrlRequestInterceptor {
 public:
  explicit RequestFilter(WebView* view) : QWebEngineUrlRequestInterceptor(view), _view(view) {}
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    QUrl referrer;
    const QUrl url = info.requestUrl();
    // A 0 blocks the request and returns before the capture is queued, so a blocked request is not
    // fetched again for the owner.
    if (_view->FilterRequest(url, QString::fromLatin1(info.requestMethod()), referrer) == 0) {
      info.block(true);
      return;
    }
    // The owner leaves referrer empty to keep the engine's own Referer: an empty QUrl is not
    // valid.
    if (referrer.isValid()) info.setHttpHeader("Referer", referrer.toEncoded());
    // The engine shows no response body to its embedder: the owner gets it by a second
    // request made after this one has gone out.
    QMetaObject::invokeMethod(
        _view,
        [view = QPointer<WebView>(_view), url] {
          if (view) view->FetchForCapture(url);
        },
        Qt::QueuedConnection);
  }

 private:
  WebView* _view;
};

namespace {

// The engine's own page, so a page asking for a new window is answered by its owner, and a
// page's first bridge call is heard.
class Page : public QWebEnginePage {
 public:
  // Takes the address of the view's _events rather than its value, so a Detach or the view's
  // destructor reaches the page at once.
  Page(QWebEngineProfile* profile, IViewEvents** events, std::function<void()> bridgeWanted,
       QObject* parent)
      : QWebEnginePage(profile, parent), _events(events), _bridgeWanted(std::move(bridgeWanted)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return *_events == nullptr || (*_events)->OnNavigationRequested(url, isMainFrame);
  }

  QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                          const QStringList& acceptedMimeTypes) override {
    if (*_events && (mode == FileSelectOpen || mode == FileSelectOpenMultiple)) {
      QStringList chosen;
      if ((*_events)->OnFileDialog(mode == FileSelectOpenMultiple, acceptedMimeTypes, chosen)) {
        return chosen;
      }
    }
    return QWebEnginePage::chooseFiles(mode, oldFiles, acceptedMimeTypes);
  }

  void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override {
    if (Suppressed()) return;
    QWebEnginePage::javaScriptAlert(securityOrigin, msg);
  }

  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override {
    // The engine asks its leave-page question through the confirm, with this text of its own.
    if (msg == QCoreApplication::translate("QWebEnginePage",
                                           "Are you sure you want to leave this page? Changes "
                                           "that you made may not be saved.")) {
      // Settled before Suppressed is asked: a suppressed confirm answers false, which here would
      // keep the page from being left.
      bool leave = false;
      if (*_events && (*_events)->OnLeavePageDialog(leave)) return leave;
      return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
    }
    if (Suppressed()) return false;
    return QWebEnginePage::javaScriptConfirm(securityOrigin, msg);
  }

  bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                        QString* result) override {
    if (Suppressed()) return false;
    return QWebEnginePage::javaScriptPrompt(securityOrigin, msg, defaultValue, result);
  }

  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int lineNumber, const QString& sourceID) override {
    // Any frame can write this line; all it gets is the bridge's world made in the main frame,
    // where calls are still judged by the page's origin.
    if (message == QLatin1String(kBridgeWantedMessage)) {
      if (_bridgeWanted) _bridgeWanted();
      return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
  }

 private:
  bool Suppressed() const { return *_events && (*_events)->OnScriptDialogSuppressed(url()); }

  IViewEvents** _events;
  std::function<void()> _bridgeWanted;
};

}  // namespace

// The filter and the page functions are in place before the constructor returns, so the first Load
// already passes through both. Track comes last, and from then on ProfileSet can hand this view
// its downloads.
WebView::WebView(ProfileSet& profiles, QWidget* parent, const ViewSettings& settings,
                 IViewEvents* events)
    : _profiles(profiles), _cachePath(settings.cachePath), _events(events) {
  _profile = &_profiles.Acquire(_cachePath);
  _view = new QWebEngineView(parent);
  _page = new Page(
      _profile->profile, &_events, [this] { OpenBridge(); }, this);
  QWebEngineSettings* s = _page->settings();
  s->setDefaultTextEncoding(QStringLiteral("UTF-8"));
  s->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, !settings.pluginsDisabled);
  if (settings.contextMenuDisabled) _view->setContextMenuPolicy(Qt::NoContextMenu);
  _filter = new RequestFilter(this);
  _page->setUrlRequestInterceptor(_filter);
  _view->setPage(_page);
  InstallBridge(settings.bridgeFunctions);
  Wire();
  _profiles.Track(this);
}

WebView::~WebView() {
  // Cleared first, so nothing the dying page signals reaches the owner. The page goes before
  // Release, which deletes a folder's profile once its last user is gone, and a profile must not
  // be deleted under a living page.
  _events = nullptr;
  DropPage();
  _profiles.Forget(this);
  _profiles.Release(_cachePath);
}

// ProfileSet::Clear calls this too, to remove the pages before their profiles. _page is null
// afterwards, which turns Load, Reload, Stop and RunScript into calls that do nothing.
void WebView::DropPage() {
  if (_view) {
    _view->setPage(nullptr);
    delete _view.data();
  }
  delete _page;
  _page = nullptr;
}

void WebView::Wire() {
  connect(_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    if (_events == nullptr) return;
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      _loading = true;
      _events->OnLoadStarted(info.url());
    } else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
               info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      _loading = false;
      LoadResult result;
      result.url = info.url();
      result.ok = info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
      result.errorPage = info.isErrorPage();
      result.errorCode = info.errorCode();
      result.errorText = info.errorString();
      // The widget that takes the keys may be replaced between loads, so it is looked up again
      // after each.
      WatchKeys();
      _events->OnLoadFinished(result);
    } else {
      // A stopped load ends here: the owner gets no OnLoadFinished, only the loading state below.
      _loading = false;
    }
    // Tested again because the owner may have detached inside the calls above.
    if (_events && _page) {
      _events->OnLoadingState(_loading, _page->history()->canGoBack(),
                              _page->history()->canGoForward());
    }
  });
  connect(_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
    if (_events) _events->OnTitleChanged(title);
  });
  connect(_page, &QWebEnginePage::newWindowRequested, this,
          [this](QWebEngineNewWindowRequest& request) {
            if (_events) _events->OnPopupRequested(request.requestedUrl());
          });
  connect(_page, &QWebEnginePage::windowCloseRequested, this, [this] {
    if (_events) _events->OnCloseRequested();
  });
  connect(_page, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
            if (_events && status == QWebEnginePage::CrashedTerminationStatus) {
              _events->OnRenderCrashed();
            }
          });
}

void WebView::InstallBridge(const QStringList& names) {
  if (names.isEmpty()) return;
  // Without the listener script the functions would queue calls that nobody picks up, so none are
  // installed.
  if (ChannelListenerScript().isEmpty()) {
    qWarning("web channel script missing: the page bridge is off");
    return;
  }
  _channel = new QWebChannel(this);
  // The listener script looks the endpoint up as ch.objects.qvBridge, so both names must change
  // together.
  _channel->registerObject(QStringLiteral("qvBridge"),
                           new BridgeEndpoint(
                               [this](const QString& name, const QVariantList& args) {
                                 if (_events && _page)
                                   _events->OnBridgeCall(name, args, _page->url());
                               },
                               _channel));
  // Main frame only: a frame of another site gets neither the functions nor the listener. The
  // listener's world is made when a page first calls (OpenBridge): a fresh render process
  // takes longer to make a second script world than to draw a small page, and most pages
  // never call.
  QWebEngineScript functions;
  functions.setName(QStringLiteral("qv-bridge-functions"));
  // Document creation puts the functions on window before the page's own scripts run, and the main
  // world is the one those scripts see.
  functions.setInjectionPoint(QWebEngineScript::DocumentCreation);
  functions.setWorldId(QWebEngineScript::MainWorld);
  functions.setRunsOnSubFrames(false);
  functions.setSourceCode(PageFunctionsScript(names));
  _page->scripts().insert(functions);
}

// Runs when the page's first call writes the wanted line to the console. For a first call f(1),
// the page holds the call back, this starts the listener, the listener raises the ready event, and
// the held call then reaches BridgeEndpoint.
void WebView::OpenBridge() {
  if (_channel == nullptr || _page == nullptr) return;
  if (!_channelOpen) {
    // From now on the engine gives every document of this page the bridge's world at once.
    _page->setWebChannel(_channel, QWebEngineScript::ApplicationWorld);
    _channelOpen = true;
  }
  // Run on every request, not only the first: a new document has no listener yet, while one that
  // has it just repeats the ready event.
  _page->runJavaScript(ChannelListenerScript(), QWebEngineScript::ApplicationWorld);
}

void WebView::WatchKeys() {
  if (!_view) return;
  // Keys go to the view's focus proxy, not to the view, so the filter sits there and moves when
  // the proxy changes.
  QWidget* proxy = _view->focusProxy();
  if (proxy == nullptr || proxy == _keyTarget) return;
  if (_keyTarget) _keyTarget->removeEventFilter(this);
  _keyTarget = proxy;
  proxy->installEventFilter(this);
}

bool WebView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _keyTarget && event->type() == QEvent::KeyPress && _events) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (_events->OnKeyPressed(key->key(), key->modifiers())) return true;
  }
  return QObject::eventFilter(watched, event);
}

QWidget* WebView::Widget() { return _view; }

void WebView::Load(const QUrl& url) {
  if (_page) _page->load(url);
}

void WebView::Reload() {
  if (_page) _page->triggerAction(QWebEnginePage::Reload);
}

void WebView::Stop() {
  if (_page) _page->triggerAction(QWebEnginePage::Stop);
}

QUrl WebView::Url() const { return _page ? _page->url() : QUrl(); }

void WebView::RequestClose() {
  if (_page) _page->triggerAction(QWebEnginePage::RequestClose);
}

// With no owner, navigations and resource requests are let through, new downloads are cancelled
// and captures are skipped; a fetch already under way finishes without a report.
void WebView::Detach() { _events = nullptr; }

void WebView::RunScript(const QString& script, std::function<void(const QVariant&)> done) {
  // Without a page, done is never called, so a caller must not wait on it.
  if (!_page) return;
  _page->runJavaScript(script, QWebEngineScript::MainWorld,
                       [done = std::move(done)](const QVariant& v) {
                         if (done) done(v);
                       });
}

bool WebView::OwnsPage(const QWebEnginePage* page) const {
  // The null test matters after DropPage, when _page is null too: a download without a page would
  // otherwise match this view.
  return page != nullptr && page == _page;
}

int WebView::FilterRequest(const QUrl& url, const QString& method, QUrl& referrer) {
  return _events ? _events->OnResourceRequest(url, method, referrer) : 1;
}

void WebView::FetchForCapture(const QUrl& url) {
  // The owner is asked before anything is sent. The request goes out through the profile's own
  // client, whose cookie jar mirrors the profile's cookies, and carries the profile's user agent.
  if (_events == nullptr || _profile == nullptr || !_events->OnWantCapture(url)) return;
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, _profile->profile->httpUserAgent());
  if (_page) request.setRawHeader("Referer", _page->url().toEncoded());
  QNetworkReply* reply = _profile->network->get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
    // Freed before the test, so a reply that comes after Detach is not left behind.
    reply->deleteLater();
    if (_events == nullptr) return;
    // 0 when no HTTP answer came. A 404 gives status 404 and request state 4, since QNetworkReply
    // counts it as an error.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The engine's request states: 1 succeeded, 4 failed.
    const int requestStatus = reply->error() == QNetworkReply::NoError ? 1 : 4;
    _events->OnResponseCaptured(url, status, requestStatus, reply->readAll());
  });
}

void WebView::HandleDownload(QWebEngineDownloadRequest* request) {
  DownloadInfo info;
  info.id = request->id();
  info.url = request->url();
  info.suggestedName = request->suggestedFileName();
  const QString path = _events ? _events->OnDownloadRequested(info) : QString();
  if (path.isEmpty()) {
    request->cancel();
    return;
  }
  const QFileInfo target(path);
  request->setDownloadDirectory(target.absolutePath());
  request->setDownloadFileName(target.fileName());
  auto report = [this, request] {
    if (_events == nullptr) return;
    DownloadInfo now;
    now.id = request->id();
    now.url = request->url();
    now.suggestedName = request->suggestedFileName();
    now.path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
    now.received = request->receivedBytes();
    now.total = request->totalBytes();
    now.finished = request->isFinished();
    now.succeeded = request->state() == QWebEngineDownloadRequest::DownloadCompleted;
    _events->OnDownloadUpdated(now);
  };
  connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, report);
  connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, report);
  // Accepted last, since folder and name can only be set before that, and with both signals
  // connected no update is missed.
  request->accept();
}

}  // namespace webengine
