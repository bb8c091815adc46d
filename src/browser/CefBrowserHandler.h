#pragma once

#include "webengine/WebEngine.h"

class CefBrowserControl;

// The engine's client of one browser: the fixed browsing rules (a page asking for a new window
// opens it in place; when that page closes itself the browser goes back), the open-browser
// count of the manager, and everything else handed to the owning control. The owner link is
// cut when the control closes its browser, so no later event reaches it.
class CefBrowserHandler : public webengine::IViewEvents {
 public:
  explicit CefBrowserHandler(CefBrowserControl* owner) : _owner(owner) {}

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

 private:
  CefBrowserControl* _owner;
  bool _popupReturn = false;
  std::wstring _popupReturnUrl;
};
