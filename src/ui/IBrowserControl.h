#pragma once

#include <cstdint>
#include <functional>
#include <string>

// The embedded browser control as the windows of this area drive it (the login windows). The
// control itself belongs to the browser area above this one; a window finds it by its name in
// the skin and takes this interface with dynamic_cast. Every callback runs on the UI thread.
class IBrowserControl {
 public:
  // What the owner window fills in, usually in its InitWindow; empty callbacks fall back to
  // the control's own behaviour.
  struct OwnerSettings {
    // A main-frame load has ended (not an error page): the URL and the HTTP status.
    std::function<void(const std::wstring& url, int httpStatus)> onLoadEnd;
    // A main-frame load failed: the URL, the engine's error code and its text.
    std::function<void(const std::wstring& url, int errorCode, const std::wstring& errorText)>
        onLoadError;
    // Before every resource request: 0 cancel, 1 continue, 2 continue later.
    std::function<int(const std::wstring& url, const std::wstring& method, int64_t requestNumber)>
        onResourceFilter;
    // A response is about to arrive: true to capture its body.
    std::function<bool(const std::wstring& url)> onWantCapture;
    // A resource request completed: the HTTP status, the request's status and the captured
    // body (empty when it was not captured).
    std::function<void(const std::wstring& url, int httpStatus, int requestStatus,
                       const std::string& body)>
        onResourceComplete;
    bool contextMenuDisabled = false;
    bool navigationBlocked = false;
  };

  virtual ~IBrowserControl() = default;

  virtual OwnerSettings& Owner() = 0;
  // Creates the browser when it does not exist yet (an empty cache path: the engine's shared
  // profile), then navigates when the URL is not empty.
  virtual void LoadUrl(const std::wstring& cachePath, const std::wstring& url) = 0;
  virtual void Navigate(const std::wstring& url) = 0;
  virtual void Reload() = 0;
  // Owners call it before they close.
  virtual void CloseBrowser() = 0;
  // The main frame's URL; empty without a browser.
  virtual std::wstring GetCurrentUrl() const = 0;
};
