#pragma once

#include "webengine/WebEngine.h"

#include <string>

class CefBrowserControl;

// The engine's client of one browser: the fixed browsing rules (a page asking for a new window
// opens it in place; when that page closes itself the browser goes back; an engine error page
// is tried again three times; leaving a page is always confirmed; the script dialogs of the
// live-video site are not shown; the creator site's data export goes out with the referrer it
// needs; video and image uploads get the client's own file dialog), the open-browser count of
// the manager, and everything else handed to the owning control. The owner link is cut when
// the control closes its browser, so no later event reaches it.
class CefBrowserHandler : public webengine::IViewEvents {
 public:
  // The two outside sites of the rules, "scheme://host" each, settings of "QvAudioUrl.ini".
  static constexpr wchar_t kCreatorSiteKey[] = L"creator_site_domain";
  static constexpr wchar_t kLiveSiteKey[] = L"live_site_domain";
  // Engine error pages in a row that are answered by loading the page again.
  static constexpr int kErrorPageRetries = 3;

  explicit CefBrowserHandler(CefBrowserControl* owner);

  void SetOwner(CefBrowserControl* owner) { _owner = owner; }
  void ClearPopupReturn() {
    _popupReturn = false;
    _popupReturnUrl.clear();
  }
  bool PopupReturnPending() const { return _popupReturn; }

  void OnLoadStarted(const QUrl& url) override;
  void OnLoadFinished(const webengine::LoadResult& result) override;
  void OnLoadingState(bool loading, bool canGoBack, bool canGoForward) override;
  void OnTitleChanged(const QString& title) override;
  void OnPopupRequested(const QUrl& target) override;
  void OnCloseRequested() override;
  bool OnNavigationRequested(const QUrl& url, bool mainFrame) override;
  int OnResourceRequest(const QUrl& url, const QString& method, QUrl& referrer) override;
  bool OnWantCapture(const QUrl& url) override;
  void OnResponseCaptured(const QUrl& url, int httpStatus, int requestStatus,
                          const QByteArray& body) override;
  void OnBridgeCall(const QString& name, const QVariantList& args, const QUrl& frameUrl) override;
  QString OnDownloadRequested(const webengine::DownloadInfo& info) override;
  void OnDownloadUpdated(const webengine::DownloadInfo& info) override;
  bool OnKeyPressed(int key, Qt::KeyboardModifiers modifiers) override;
  void OnRenderCrashed() override;
  bool OnFileDialog(bool multiple, const QStringList& acceptTypes, QStringList& chosen) override;
  bool OnScriptDialogSuppressed(const QUrl& pageUrl) override;
  bool OnLeavePageDialog(bool& leave) override;

 private:
  CefBrowserControl* _owner;
  bool _popupReturn = false;
  std::wstring _popupReturnUrl;
  int _reloadCount = 0;
  QString _creatorSite;
  QString _liveSite;
};
