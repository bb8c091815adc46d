#pragma once

#include <QString>
#include <QVariantList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace webengine {
class IEngine;
}

// A function a page may call on its window object: the page's arguments -> handled.
using JsBridgeCallback = std::function<bool(const QVariantList& args)>;

// The browser engine of the process: the page functions of the JavaScript bridge, the count of
// open browsers, what runs when the last one has closed, and the engine itself, which starts
// on the first browser so that the main window never waits for it.
class CefMgr {
 public:
  // What the save dialog of an unhandled download is: the suggested name -> the chosen full
  // path, empty when cancelled.
  using SaveDialog = std::function<QString(const QString& suggestedName)>;

  static CefMgr& Instance();

  // Start-up, before the application object exists: the engine's process-wide settings. The
  // engine runs its own helper program, so this process is never one of its sub-processes:
  // always -1.
  int InitCef(const std::wstring& plugDir);
  // Program exit, after the loop, with the application object still there.
  static void ShutdownCef();
  std::wstring GetPlugDir() const { return _plugDir; }

  // Filled before the first browser; later entries reach only later browsers.
  void SetJsBridge(const std::string& name, JsBridgeCallback callback);
  QStringList JsBridgeNames() const;
  // An unknown name is answered as handled and does nothing.
  bool RunJsBridge(const std::string& name, const QVariantList& args);

  // The engine, started now when it is not yet; null (logged once) when it cannot run.
  webengine::IEngine* Engine();

  void SetCloseCallback(std::function<void()> callback) { _closeCallback = std::move(callback); }
  // Exit has begun: the close callback runs now when no browser is open, else when the last
  // one closes, or, when one never reports its close, after the exit wait.
  void BeginExit();
  void SetExitWait(std::chrono::milliseconds wait) { _exitWait = wait; }
  void OnBrowserCreated() { ++_openBrowsers; }
  void OnBrowserClosed();
  int OpenBrowserCount() const { return _openBrowsers; }

  void SetSaveDialog(SaveDialog dialog) { _saveDialog = std::move(dialog); }
  QString AskSavePath(const QString& suggestedName) const;

  // The window class of the message window the bridge reaches; by default the message
  // manager's own.
  void SetBridgeWindowClass(std::wstring className) { _bridgeWindowClass = std::move(className); }
  std::wstring BridgeWindowClass() const;

 private:
  CefMgr() = default;

  std::map<std::string, JsBridgeCallback> _jsBridges;
  std::wstring _plugDir;
  std::function<void()> _closeCallback;
  int _openBrowsers = 0;
  std::chrono::milliseconds _exitWait{3000};
  bool _exitWaiting = false;
  std::uint64_t _exitRound = 0;
  bool _engineFailureLogged = false;
  SaveDialog _saveDialog;
  std::wstring _bridgeWindowClass;
};
