/*
 * Receives the events of one engine view, converts Qt values to the client's own types and passes
 * them to the owning control. Some are decided here first: a failed load goes through the retry
 * count, a close request through the remembered pop-up return, and a page call through the owner's
 * check of the calling frame. The events share the owner pointer, which the control sets to null
 * when it closes, possibly while one of these events is still running. An event that arrives after
 * that gets a fixed answer or is dropped.
 */
#include "browser/CefBrowserHandler.h"

#include "base/Logger.h"
#include "base/ShellDialogs.h"
#include "browser/CefBrowserControl.h"
#include "browser/CefMgr.h"
#include "net/ServiceSettings.h"
#include "ui/AccountServices.h"

#include <vector>

namespace {

// Falls back to the built-in site when the settings give nothing. Trailing slashes are cut because
// the rules append paths that begin with one; a value of slashes alone ends up empty, which the
// rules test for. The constructor reads this once, so a changed setting reaches only browsers made
// later.
QString SiteSetting(const wchar_t* key, const wchar_t* builtIn) {
  QString site = QString::fromStdWString(
      ReadUrlIniValue(AccountChannel(), key, kUrlIniSection, std::wstring()));
  if (site.isEmpty()) site = QString::fromWCharArray(builtIn);
  while (site.endsWith(QLatin1Char('/'))) site.chop(1);
  return site;
}

}  // namespace

// Until the settings name the two outside sites, their rules wait on hosts that never resolve.
CefBrowserHandler::CefBrowserHandler(CefBrowserControl* owner)
    : _owner(owner),
      _creatorSite(SiteSetting(kCreatorSiteKey, L"https://creator.short-video.invalid")),
      _liveSite(SiteSetting(kLiveSiteKey, L"https://live-video.invalid")) {}

void CefBrowserHandler::OnLoadStarted(const QUrl&) {}

// With three retries, error pages one to three each load the address again and the fourth reaches
// the owner. Only a good load resets the count, so until then further error pages are reported at
// once. A failure without an error page, or one with an empty address, is never retried.
void CefBrowserHandler::OnLoadFinished(const webengine::LoadResult& result) {
  if (_owner == nullptr) return;
  const std::wstring url = result.url.toString().toStdWString();
  if (result.ok && !result.errorPage) {
    _reloadCount = 0;
    _owner->OnLoadEnd(url, result.httpStatus);
    return;
  }
  if (result.errorPage && _reloadCount < kErrorPageRetries && !result.url.isEmpty()) {
    // The engine's error page stands for a failure that often passes (a network that is just
    // coming up): the page is asked for again before the owner hears of it.
    ++_reloadCount;
    LOG_INFO(L"load of %ls failed (%d), trying again (%d)", url.c_str(), result.errorCode,
             _reloadCount);
    _owner->LoadInPlace(result.url);
    return;
  }
  _owner->OnLoadError(url, result.errorCode, result.errorText.toStdWString());
}

void CefBrowserHandler::OnLoadingState(bool loading, bool canGoBack, bool canGoForward) {
  if (_owner) _owner->OnLoadingStateChange(loading, canGoBack, canGoForward);
}

void CefBrowserHandler::OnTitleChanged(const QString&) {}

void CefBrowserHandler::OnPopupRequested(const QUrl& target) {
  if (_owner == nullptr) return;
  _popupReturn = true;
  // Taken before the load below, after which the view may report the pop-up's address. Only one
  // step is kept: a second pop-up replaces the return address with the page of the first.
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
  // CloseBrowser cuts the owner link and takes this handler over, to be destroyed on a later turn
  // of the event loop, so this call can still return normally.
  if (_owner) _owner->CloseBrowser();
}

bool CefBrowserHandler::OnNavigationRequested(const QUrl&, bool) {
  return _owner == nullptr || !_owner->Owner().navigationBlocked;
}

int CefBrowserHandler::OnResourceRequest(const QUrl& url, const QString& method, QUrl& referrer) {
  // The same answer the control gives when no resource filter is set.
  if (_owner == nullptr) return 1;
  // The creator site answers its data export only to a request that comes from its statistics
  // overview.
  if (!_creatorSite.isEmpty() &&
      url.toString(QUrl::FullyEncoded)
          .startsWith(_creatorSite + QLatin1String("/aweme/v1/creator/data/overview/export/?"))) {
    // Set before the owner's filter is asked, whatever that filter then answers. The prefix ends
    // in a question mark, so an export address without a query is left alone.
    referrer = QUrl(_creatorSite + QLatin1String("/data/stats/overview"));
  }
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
  // A true answer settles the path even when it is empty, which cancels the download; the save
  // dialog is asked only when the owner declines.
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

bool CefBrowserHandler::OnFileDialog(bool multiple, const QStringList& acceptTypes,
                                     QStringList& chosen) {
  if (_owner == nullptr || acceptTypes.size() < 2) return false;
  bool video = false;
  bool image = false;
  for (const QString& type : acceptTypes) {
    if ((type.startsWith(QLatin1String("video/")) && type != QLatin1String("video/*")) ||
        type.startsWith(QLatin1String(".mp4"))) {
      video = true;
    }
    if ((type.startsWith(QLatin1String("image/")) && type != QLatin1String("image/*")) ||
        type.startsWith(QLatin1String(".jpg")) || type.startsWith(QLatin1String(".jpeg")) ||
        type.startsWith(QLatin1String(".png"))) {
      image = true;
    }
  }
  if (!video && !image) return false;
  std::vector<FileDialogFilter> filters;
  if (video) {
    filters.push_back(
        {L"视频文件(*.mp4;*.m4v;*.ogv;*.mov;*.mkv;*avi;*.flv;*.mpeg;*.ogg;*.vob;*.webm;*.wmv;*."
         L"rmvb)",
         L"*.mp4;*.m4v;*.ogv;*.mov;*.mkv;*avi;*.flv;*.mpeg;*.ogg;*.vob;*.webm;*.wmv;*.rmvb"});
  }
  if (image) {
    filters.push_back({L"图片文件(*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.jfif;*.pjpeg)",
                       L"*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.jfif;*.pjpeg"});
  }
  filters.push_back({L"所有文件", L"*"});
  if (multiple) {
    std::vector<std::wstring> paths;
    if (ShowOpenFilesDialog(nullptr, filters, paths)) {
      for (const std::wstring& path : paths) chosen << QString::fromStdWString(path);
    }
  } else {
    std::wstring path;
    if (ShowOpenFileDialog(nullptr, filters, path) && !path.empty()) {
      chosen << QString::fromStdWString(path);
    }
  }
  // True also when the user cancels; the chosen list then gets nothing added.
  return true;
}

bool CefBrowserHandler::OnScriptDialogSuppressed(const QUrl& pageUrl) {
  // The empty test matters: without a site the search text would be just "/web", found in
  // addresses of unrelated pages.
  return !_liveSite.isEmpty() &&
         pageUrl.toString(QUrl::FullyEncoded).contains(_liveSite + QLatin1String("/web"));
}

bool CefBrowserHandler::OnLeavePageDialog(bool& leave) {
  leave = true;
  return true;
}
