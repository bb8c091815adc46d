#pragma once

#include "duilib/UITabLayout.h"
#include "ui/IBrowserControl.h"
#include "webengine/WebEngine.h"

#include <QUrl>

#include <memory>
#include <set>
#include <string>

class CefBrowserHandler;

// Page states of the control.
enum BrowserPageState { kPageNone = 0, kPageLoading = 1, kPageLoaded = 2, kPageFailed = 3 };

// Error codes of the control's own refusals, beside the engine's (negative network errors).
inline constexpr int kErrorAddressRefused = -301;
inline constexpr int kErrorEngineUnavailable = -9999;

// The owner callbacks the login windows do not need; empty ones do nothing.
struct BrowserOwnerExtras {
  std::function<void(bool loading, bool canGoBack, bool canGoForward)> onLoadingState;
  std::function<bool()> onCtrlS;
  std::function<void()> onFlushDone;
  // The page URL and the downloaded file's full path.
  std::function<void(const std::wstring& pageUrl, const std::wstring& path)> onDownloadComplete;
  // true when handled; `path` is then where the file goes (empty cancels it).
  std::function<bool(const webengine::DownloadInfo& info, QString& path)> onBeforeDownload;
  std::function<void(const webengine::DownloadInfo& info)> onDownloadUpdated;
  std::function<void()> onRenderCrashed;
};

// The skin's "CefBrowserCtrl": one embedded browser laid over a place-holder, with an optional
// loading page ("loadingpage") and load-failed page ("loadfailedpage", whose "btn_reload"
// reloads) from the skin package.
class CefBrowserControl : public DuiLib::CTabLayoutUI, public IBrowserControl {
 public:
  CefBrowserControl();
  ~CefBrowserControl() override;

  // DuiLib.
  DuiLib::LPCTSTR GetClass() const override;
  DuiLib::LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  bool PassesKeysToNativeWidget() const override;
  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;

  // IBrowserControl.
  OwnerSettings& Owner() override { return _owner; }
  void LoadUrl(const std::wstring& cachePath, const std::wstring& url) override;
  void Navigate(const std::wstring& url) override;
  void Reload() override;
  void CloseBrowser() override;
  std::wstring GetCurrentUrl() const override;

  BrowserOwnerExtras& Extras() { return _extras; }
  bool IsCreated() const { return _created; }
  BrowserPageState PageState() const { return _pageState; }
  QWidget* GetBrowserWindow() const;
  webengine::IWebView* Browser() const { return _browser.get(); }
  // Writes the cookies of a profile kept on disk now and calls `done` once written; false
  // (and `done` not called) when nothing was written: no browser, no profile kept on disk, or
  // an engine that writes its cookies only in its own time.
  bool FlushCookies(std::function<void()> done);
  void ShowPage(BrowserPageState state);
  void MoveBrowserWindow(const DuiLib::RECT& rc);

  // From the handler.
  void OnLoadEnd(const std::wstring& url, int httpStatus);
  void OnLoadError(const std::wstring& url, int errorCode, const std::wstring& errorText);
  void OnLoadingStateChange(bool loading, bool canGoBack, bool canGoForward);
  int OnBeforeResourceLoad(const std::wstring& url, const std::wstring& method);
  void OnResourceLoadComplete(const std::wstring& url, int httpStatus, int requestStatus,
                              const std::string& body);
  bool OnBeforeDownload(const webengine::DownloadInfo& info, QString& path);
  void OnDownloadUpdated(const webengine::DownloadInfo& info);
  void OnDownloadComplete(const std::wstring& path);
  bool OnKeyEvent(int key, Qt::KeyboardModifiers modifiers);
  // Loads a page that the browser itself asked for (a pop-up in place, the way back).
  void LoadInPlace(const QUrl& url);
  // Whether a page at this URL is one the client opened in this control.
  bool IsOwnPage(const QUrl& url) const;

 private:
  bool CreateBrowser();
  // Reports an address the browser does not open (neither web nor local page): true when refused.
  bool RefusedAddress(const std::wstring& url);
  bool OnReloadClick(void* param);
  void ShowBrowserByVisibility();
  void HideBrowserWindow();
  static QString OriginKey(const QUrl& url);

  OwnerSettings _owner;
  BrowserOwnerExtras _extras;
  std::unique_ptr<CefBrowserHandler> _handler;
  std::unique_ptr<webengine::IWebView> _browser;
  BrowserPageState _pageState = kPageNone;
  std::wstring _url;
  bool _created = false;
  std::wstring _cachePath;
  DuiLib::CControlUI* _placeHolder = nullptr;
  DuiLib::CControlUI* _loadingPage = nullptr;
  DuiLib::CControlUI* _loadFailedPage = nullptr;
  std::wstring _loadingPageXml;
  std::wstring _loadFailedPageXml;
  bool _pluginsDisabled = false;
  std::set<QString> _ownOrigins;
  // Holds the watch on the application's focus while the browser lives.
  std::unique_ptr<QObject> _focusWatch;
};
