#include "browser/CefBrowserHandler.h"

#include "base/Logger.h"
#include "browser/CefBrowserControl.h"
#include "browser/CefMgr.h"

void CefBrowserHandler::OnLoadStarted(const QUrl&) {}

void CefBrowserHandler::OnLoadFinished(const webengine::LoadResult& result) {
  if (_owner == nullptr) return;
  const std::wstring url = result.url.toString().toStdWString();
  if (result.ok && !result.errorPage) {
    _owner->OnLoadEnd(url, result.httpStatus);
  } else {
    _owner->OnLoadError(url, result.errorCode, result.errorText.toStdWString());
  }
}

void CefBrowserHandler::OnLoadingState(bool loading, bool canGoBack, bool canGoForward) {
  if (_owner) _owner->OnLoadingStateChange(loading, canGoBack, canGoForward);
}

void CefBrowserHandler::OnTitleChanged(const QString&) {}

void CefBrowserHandler::OnPopupRequested(const QUrl& target) {
  if (_owner == nullptr) return;
  _popupReturn = true;
  _popupReturnUrl = _owner->GetCurrentUrl();
  if (!target.isEmpty()) _owner->LoadInPlace(target);
}

void CefBrowserHandler::OnCloseRequested() {
  LOG_DEBUG(L"CefBrowserHandler::DoClose 1");
  if (_owner && _popupReturn) {
    // The page that stood in for a pop-up closed itself: back to the page before it.
    const std::wstring back = _popupReturnUrl;
    ClearPopupReturn();
    _owner->LoadInPlace(QUrl(QString::fromStdWString(back)));
    return;
  }
  LOG_DEBUG(L"CefBrowserHandler::DoClose 2");
  if (_owner) _owner->CloseBrowser();
}

bool CefBrowserHandler::OnNavigationRequested(const QUrl&, bool) {
  return _owner == nullptr || !_owner->Owner().navigationBlocked;
}

int CefBrowserHandler::OnResourceRequest(const QUrl& url, const QString& method, QUrl&) {
  if (_owner == nullptr) return 1;
  return _owner->OnBeforeResourceLoad(url.toString().toStdWString(), method.toStdWString());
}

bool CefBrowserHandler::OnWantCapture(const QUrl& url) {
  if (_owner == nullptr || !_owner->IsCreated()) return false;
  const auto& want = _owner->Owner().onWantCapture;
  return want && want(url.toString().toStdWString());
}

void CefBrowserHandler::OnResponseCaptured(const QUrl& url, int httpStatus, int requestStatus,
                                           const QByteArray& body) {
  if (_owner == nullptr) return;
  _owner->OnResourceLoadComplete(url.toString().toStdWString(), httpStatus, requestStatus,
                                 body.toStdString());
}

void CefBrowserHandler::OnBridgeCall(const QString& name, const QVariantList& args,
                                     const QUrl& frameUrl) {
  // Only pages the client itself opened may reach the client; a page that was navigated
  // elsewhere, or that a pop-up brought in, is another site.
  if (_owner == nullptr || !_owner->IsOwnPage(frameUrl)) {
    LOG_WARN(L"page function %ls refused: called from a page the client did not open",
             name.toStdWString().c_str());
    return;
  }
  if (!CefMgr::Instance().RunJsBridge(name.toStdString(), args)) {
    LOG_WARN(L"page function %ls refused its arguments", name.toStdWString().c_str());
  }
}

QString CefBrowserHandler::OnDownloadRequested(const webengine::DownloadInfo& info) {
  QString path;
  if (_owner && _owner->OnBeforeDownload(info, path)) return path;
  return CefMgr::Instance().AskSavePath(info.suggestedName);
}

void CefBrowserHandler::OnDownloadUpdated(const webengine::DownloadInfo& info) {
  if (_owner == nullptr) return;
  _owner->OnDownloadUpdated(info);
  if (info.finished && info.succeeded) _owner->OnDownloadComplete(info.path.toStdWString());
}

bool CefBrowserHandler::OnKeyPressed(int key, Qt::KeyboardModifiers modifiers) {
  return _owner != nullptr && _owner->OnKeyEvent(key, modifiers);
}

void CefBrowserHandler::OnRenderCrashed() {
  if (_owner && _owner->IsCreated() && _owner->Extras().onRenderCrashed) {
    _owner->Extras().onRenderCrashed();
  }
}
