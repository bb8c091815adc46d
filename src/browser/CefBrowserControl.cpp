#include "browser/CefBrowserControl.h"

#include "base/Logger.h"
#include "browser/CefBrowserHandler.h"
#include "browser/CefMgr.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <atomic>
#include <cwchar>

using namespace DuiLib;

namespace {

constexpr UINT kFlushTimer = 100;

// Request numbers of the filter callback, shared by every browser of the process.
std::atomic<int64_t> g_requestCounter{1};

}  // namespace

CefBrowserControl::CefBrowserControl() = default;

CefBrowserControl::~CefBrowserControl() {
  _focusWatch.reset();
  if (_handler) _handler->SetOwner(nullptr);
  if (_browser) {
    _browser->Detach();
    _browser.reset();
    CefMgr::Instance().OnBrowserClosed();
  }
}

LPCTSTR CefBrowserControl::GetClass() const { return L"CefBrowserCtrl"; }

LPVOID CefBrowserControl::GetInterface(LPCTSTR pstrName) {
  if (!_created) return nullptr;
  if (std::wcscmp(pstrName, L"CefBrowserCtrl") == 0) return this;
  return CTabLayoutUI::GetInterface(pstrName);
}

// The page takes the keys in a native widget over the control, as a text field does: the
// window's focus order gives them to it and takes them back the same way.
bool CefBrowserControl::PassesKeysToNativeWidget() const { return _created; }

void CefBrowserControl::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"loadingpage") == 0) {
    _loadingPageXml = pstrValue;
  } else if (std::wcscmp(pstrName, L"loadfailedpage") == 0) {
    _loadFailedPageXml = pstrValue;
  } else {
    CTabLayoutUI::SetAttribute(pstrName, pstrValue);
  }
}

void CefBrowserControl::DoInit() {
  if (_placeHolder != nullptr) return;
  _placeHolder = new CControlUI();
  Add(_placeHolder);
  if (!_loadingPageXml.empty()) {
    CDialogBuilder builder;
    _loadingPage = builder.Create(_loadingPageXml.c_str(), nullptr, nullptr, m_pManager);
    if (_loadingPage) Add(_loadingPage);
  }
  if (!_loadFailedPageXml.empty()) {
    CDialogBuilder builder;
    _loadFailedPage = builder.Create(_loadFailedPageXml.c_str(), nullptr, nullptr, m_pManager);
    if (_loadFailedPage) {
      Add(_loadFailedPage);
      if (auto* container = dynamic_cast<CContainerUI*>(_loadFailedPage)) {
        CControlUI* reload = container->FindSubControl(L"btn_reload");
        if (reload) reload->OnNotify += MakeDelegate(this, &CefBrowserControl::OnReloadClick);
      }
    }
  }
  LoadUrl(_cachePath, _url);
  _pageState = kPageNone;
  SelectItem(_placeHolder, false);
  ShowBrowserByVisibility();
}

bool CefBrowserControl::OnReloadClick(void* param) {
  auto* notify = static_cast<TNotifyUI*>(param);
  if (notify && notify->sType == L"click") Reload();
  return true;
}

bool CefBrowserControl::CreateBrowser() {
  if (_created) return true;
  if (m_pManager == nullptr || m_pManager->GetPaintWindow() == nullptr) return false;
  webengine::IEngine* engine = CefMgr::Instance().Engine();
  if (engine == nullptr) return false;
  _created = true;
  _handler = std::make_unique<CefBrowserHandler>(this);
  webengine::ViewSettings settings;
  settings.cachePath = QString::fromStdWString(_cachePath);
  settings.pluginsDisabled = _pluginsDisabled;
  settings.contextMenuDisabled = _owner.contextMenuDisabled;
  settings.bridgeFunctions = CefMgr::Instance().JsBridgeNames();
  _browser = engine->CreateView(m_pManager->GetPaintWindow(), settings, _handler.get());
  if (!_browser) {
    _created = false;
    _handler.reset();
    return false;
  }
  LOG_DEBUG(L"CefBrowserHandler::OnAfterCreated");
  CefMgr::Instance().OnBrowserCreated();
  _browser->Widget()->setGeometry(0, 0, 0, 0);
  // A click in the page gives its widget the keys natively; the window learns it here, so that
  // the control it knows as focused is the page, and the one before lets them go.
  _focusWatch = std::make_unique<QObject>();
  QObject::connect(qApp, &QApplication::focusChanged, _focusWatch.get(),
                   [this](QWidget*, QWidget* now) {
                     QWidget* view = GetBrowserWindow();
                     if (!now || !view || !m_pManager || m_pManager->GetFocus() == this) return;
                     if (now == view || view->isAncestorOf(now)) m_pManager->SetFocus(this);
                   });
  return true;
}

void CefBrowserControl::LoadUrl(const std::wstring& cachePath, const std::wstring& url) {
  if (!_created) _cachePath = cachePath;
  if (!CreateBrowser()) {
    if (url.empty()) return;
    if (m_pManager == nullptr || m_pManager->GetPaintWindow() == nullptr) {
      // Kept for the moment the control gets its window.
      _url = url;
      return;
    }
    // No engine on this machine: the owner learns it as a failed load, the user sees the
    // failed page.
    _url = url;
    ShowPage(kPageFailed);
    if (_owner.onLoadError) _owner.onLoadError(url, kErrorEngineUnavailable, L"浏览器组件无法启动");
    return;
  }
  if (!url.empty() && !RefusedAddress(url)) {
    _url = url;
    Navigate(url);
  }
}

bool CefBrowserControl::RefusedAddress(const std::wstring& url) {
  const QString scheme = QUrl::fromUserInput(QString::fromStdWString(url)).scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
      scheme == QLatin1String("file")) {
    return false;
  }
  // Script and data addresses would run in the page the client trusts with the bridge.
  LOG_WARN(L"browser refused an address that is not a web page");
  if (_owner.onLoadError) {
    _owner.onLoadError(url, kErrorAddressRefused, L"只能打开 http 或 https 网址");
  }
  return true;
}

QString CefBrowserControl::OriginKey(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
    // The engine drops a default port from the address it reports ("http://host:80/" becomes
    // "http://host/"), so the port is always written out here.
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() +
           QLatin1Char(':') + QString::number(port);
  }
  // A local page has no origin of its own: only that very file counts.
  if (url.isLocalFile()) return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
  return {};
}

bool CefBrowserControl::IsOwnPage(const QUrl& url) const {
  const QString key = OriginKey(url);
  return !key.isEmpty() && _ownOrigins.count(key) > 0;
}

void CefBrowserControl::Navigate(const std::wstring& url) {
  if (!_created || !_browser || RefusedAddress(url)) return;
  const std::wstring current = GetCurrentUrl();
  if (!current.empty() && QString::fromStdWString(current).compare(QString::fromStdWString(url),
                                                                   Qt::CaseInsensitive) == 0) {
    return;
  }
  ShowPage(kPageLoading);
  const QUrl target = QUrl::fromUserInput(QString::fromStdWString(url));
  const QString key = OriginKey(target);
  if (!key.isEmpty()) _ownOrigins.insert(key);
  if (QWidget* w = _browser->Widget()) {
    w->setContextMenuPolicy(_owner.contextMenuDisabled ? Qt::NoContextMenu
                                                       : Qt::DefaultContextMenu);
  }
  _browser->Load(target);
  _url = url;
}

void CefBrowserControl::LoadInPlace(const QUrl& url) {
  if (_browser) _browser->Load(url);
}

void CefBrowserControl::Reload() {
  if (!_created || !_browser) return;
  if (_browser->IsLoading()) _browser->Stop();
  const bool failed = _pageState == kPageFailed;
  ShowPage(kPageLoading);
  // A page that never loaded has nothing to reload, and after a failed load the engine holds
  // either nothing or its own error page, whichever it reached first: reloading the error page
  // showed the error again. Both ask for the control's address again.
  if ((failed || _browser->Url().isEmpty()) && !_url.empty()) {
    _browser->Load(QUrl::fromUserInput(QString::fromStdWString(_url)));
  } else {
    _browser->Reload();
  }
}

void CefBrowserControl::ShowPage(BrowserPageState state) {
  _pageState = state;
  if (state == kPageLoading && _loadingPage) {
    SelectItem(_loadingPage, false);
    HideBrowserWindow();
  } else if (state == kPageFailed && _loadFailedPage) {
    SelectItem(_loadFailedPage, false);
    HideBrowserWindow();
  } else {
    if (_placeHolder) SelectItem(_placeHolder, false);
    ShowBrowserByVisibility();
  }
}

void CefBrowserControl::ShowBrowserByVisibility() {
  if (!_created || !_browser) return;
  if (!IsVisible()) {
    HideBrowserWindow();
    return;
  }
  MoveBrowserWindow(m_rcItem);
}

void CefBrowserControl::HideBrowserWindow() {
  if (QWidget* w = GetBrowserWindow()) w->hide();
}

void CefBrowserControl::MoveBrowserWindow(const RECT& rc) {
  QWidget* w = GetBrowserWindow();
  if (!_created || w == nullptr) return;
  const bool hidden = !IsVisible() || (_loadingPage && _pageState != kPageLoaded) ||
                      (_loadFailedPage && _pageState == kPageFailed);
  if (hidden) {
    w->hide();
    return;
  }
  const QRect target(rc.left, rc.top, rc.Width(), rc.Height());
  if (w->geometry() != target) w->setGeometry(target);
  if (!w->isVisible()) w->show();
}

QWidget* CefBrowserControl::GetBrowserWindow() const {
  return _browser ? _browser->Widget() : nullptr;
}

std::wstring CefBrowserControl::GetCurrentUrl() const {
  return _browser ? _browser->Url().toString().toStdWString() : std::wstring();
}

void CefBrowserControl::OnLoadEnd(const std::wstring& url, int httpStatus) {
  if (!_created || !_browser) return;
  ShowPage(kPageLoaded);
  if (_owner.onLoadEnd) _owner.onLoadEnd(url.empty() ? GetCurrentUrl() : url, httpStatus);
}

void CefBrowserControl::OnLoadError(const std::wstring& url, int errorCode,
                                    const std::wstring& errorText) {
  if (!_created || !_browser) return;
  const bool ownUrl = url == _url || QUrl::fromUserInput(QString::fromStdWString(_url)) ==
                                         QUrl(QString::fromStdWString(url));
  if (ownUrl || url.find(L"chrome-error://chromewebdata/") != std::wstring::npos ||
      url.find(L"data:text/html,chromewebdata") != std::wstring::npos) {
    ShowPage(kPageFailed);
  }
  if (_owner.onLoadError) _owner.onLoadError(url, errorCode, errorText);
}

void CefBrowserControl::OnLoadingStateChange(bool loading, bool canGoBack, bool canGoForward) {
  if (_extras.onLoadingState) _extras.onLoadingState(loading, canGoBack, canGoForward);
}

int CefBrowserControl::OnBeforeResourceLoad(const std::wstring& url, const std::wstring& method) {
  if (!_created) return 1;
  if (_owner.onResourceFilter) {
    // The system never completes a request put off for later, so none is put off.
    const int answer = _owner.onResourceFilter(url, method, g_requestCounter.fetch_add(1));
    return answer == 0 ? 0 : 1;
  }
  return 1;
}

void CefBrowserControl::OnResourceLoadComplete(const std::wstring& url, int httpStatus,
                                               int requestStatus, const std::string& body) {
  if (_created && _owner.onResourceComplete) {
    _owner.onResourceComplete(url, httpStatus, requestStatus, body);
  }
}

bool CefBrowserControl::OnBeforeDownload(const webengine::DownloadInfo& info, QString& path) {
  return _created && _extras.onBeforeDownload && _extras.onBeforeDownload(info, path);
}

void CefBrowserControl::OnDownloadUpdated(const webengine::DownloadInfo& info) {
  if (_extras.onDownloadUpdated) _extras.onDownloadUpdated(info);
}

void CefBrowserControl::OnDownloadComplete(const std::wstring& path) {
  if (_extras.onDownloadComplete) _extras.onDownloadComplete(GetCurrentUrl(), path);
}

bool CefBrowserControl::OnKeyEvent(int key, Qt::KeyboardModifiers modifiers) {
  if (key == Qt::Key_S && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::ShiftModifier)) {
    return _extras.onCtrlS && _extras.onCtrlS();
  }
  return false;
}

bool CefBrowserControl::FlushCookies(std::function<void()> done) {
  if (!_created || !_browser || _cachePath.empty()) return false;
  webengine::IEngine* engine = CefMgr::Instance().Engine();
  if (engine == nullptr) return false;
  _extras.onFlushDone = std::move(done);
  if (!engine->FlushCookies(QString::fromStdWString(_cachePath))) {
    LOG_INFO(L"cookies of %ls not flushed now: the engine writes them in its own time",
             _cachePath.c_str());
    return false;
  }
  if (_extras.onFlushDone) _extras.onFlushDone();
  return true;
}

void CefBrowserControl::CloseBrowser() {
  if (!_created) return;
  _focusWatch.reset();
  _owner.onLoadEnd = nullptr;
  _owner.onLoadError = nullptr;
  _owner.onResourceFilter = nullptr;
  _owner.onResourceComplete = nullptr;
  _owner.onWantCapture = nullptr;
  _extras = BrowserOwnerExtras();
  if (_handler) {
    _handler->ClearPopupReturn();
    _handler->SetOwner(nullptr);
  }
  if (_browser) {
    _browser->Detach();
    if (QWidget* w = _browser->Widget()) w->hide();
    // The browser may be the one whose event brought us here: it goes on the next turn of
    // the loop, and the open-browser count with it.
    std::shared_ptr<webengine::IWebView> closing(std::move(_browser));
    std::shared_ptr<CefBrowserHandler> handler(std::move(_handler));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [closing, handler]() mutable {
          closing.reset();
          handler.reset();
          CefMgr::Instance().OnBrowserClosed();
        },
        Qt::QueuedConnection);
  }
  _created = false;
}

void CefBrowserControl::SetPos(RECT rc, bool bNeedInvalidate) {
  CTabLayoutUI::SetPos(rc, bNeedInvalidate);
  if (_created && rc.Width() != 0 && rc.Height() != 0) MoveBrowserWindow(rc);
}

bool CefBrowserControl::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  const bool result = CTabLayoutUI::DoPaint(hDC, rcPaint, pStopControl);
  if (_created) MoveBrowserWindow(m_rcItem);
  return result;
}

void CefBrowserControl::SetVisible(bool bVisible) {
  CTabLayoutUI::SetVisible(bVisible);
  if (_created) ShowPage(_pageState);
}

void CefBrowserControl::SetInternVisible(bool bVisible) {
  CTabLayoutUI::SetInternVisible(bVisible);
  if (_created) ShowPage(_pageState);
}

void CefBrowserControl::DoEvent(TEventUI& event) {
  // The keys follow the focus order and the clicks, never the pointer passing over the page.
  if (event.Type == UIEVENT_SETFOCUS) {
    if (QWidget* w = GetBrowserWindow(); w && !w->hasFocus()) w->setFocus(Qt::OtherFocusReason);
  } else if (event.Type == UIEVENT_TIMER && event.wParam == kFlushTimer) {
    if (m_pManager) m_pManager->KillTimer(this, kFlushTimer);
    FlushCookies(_extras.onFlushDone);
    return;
  }
  CTabLayoutUI::DoEvent(event);
}
