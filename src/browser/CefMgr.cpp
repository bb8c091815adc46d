/*
 * Keeps the browser state of the process behind one instance, from the table of page functions to
 * the hand-over at program exit. A page's call reaches its function by name through RunJsBridge.
 * At exit BeginExit either runs the close callback at once or arms a timer; after that the last
 * OnBrowserClosed or the timer, whichever comes first, goes on with the exit. Nothing here takes a
 * lock, so calls that change this state must not overlap.
 */
#include "browser/CefMgr.h"

#include "base/Logger.h"
#include "logic/MsgMgr.h"
#include "webengine/EngineLoader.h"
#include "webengine/WebEngine.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>

namespace {

// The same text the HTTP client sends.
const char kUserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; WOW64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/74.0.3729.157 Safari/537.36 LBBROWSER";

}  // namespace

CefMgr& CefMgr::Instance() {
  static CefMgr instance;
  return instance;
}

int CefMgr::InitCef(const std::wstring& plugDir) {
  _plugDir = plugDir;
  // Nothing of the engine's GL here: the context it shares with the windows is made when the
  // engine module is loaded, with the first page (see webengine::LoadEngine).
  return -1;
}

void CefMgr::ShutdownCef() {
  // An exception from unloading must not leave this function: the program is ending and has
  // nothing to do with it.
  try {
    webengine::UnloadEngine();
  } catch (...) {
  }
}

void CefMgr::SetJsBridge(const std::string& name, JsBridgeCallback callback) {
  _jsBridges[name] = std::move(callback);
}

QStringList CefMgr::JsBridgeNames() const {
  QStringList names;
  for (const auto& entry : _jsBridges) names << QString::fromStdString(entry.first);
  return names;
}

bool CefMgr::RunJsBridge(const std::string& name, const QVariantList& args) {
  const auto it = _jsBridges.find(name);
  // An entry can hold an empty function, and calling that would throw std::bad_function_call, so
  // it is treated like an unknown name.
  if (it == _jsBridges.end() || !it->second) return true;
  return it->second(args);
}

webengine::IEngine* CefMgr::Engine() {
  std::string error;
  webengine::IEngine* engine =
      webengine::LoadEngine(QString::fromLatin1(kUserAgent), QStringLiteral("zh,en,en-US"), &error);
  // The flag silences only the log. LoadEngine is asked again on each call, so callers have to
  // check for null each time.
  if (engine == nullptr && !_engineFailureLogged) {
    _engineFailureLogged = true;
    LOG_ERROR(L"Cef 初始化失败: %hs", error.c_str());
  }
  return engine;
}

void CefMgr::BeginExit() {
  if (!_closeCallback) return;
  if (_openBrowsers == 0) {
    _closeCallback();
    return;
  }
  LOG_INFO(L"exit waits for %d browser(s) to close", _openBrowsers);
  _exitWaiting = true;
  // A browser whose page never lets it go must not keep the program from ending.
  QTimer::singleShot(_exitWait, QCoreApplication::instance(), [this, round = ++_exitRound] {
    // A timer is stale when the last browser has closed meanwhile or when BeginExit ran again.
    // After two calls the timers hold rounds 1 and 2 while _exitRound is 2, so the first one
    // returns here and the wait counts from the second call.
    if (!_exitWaiting || round != _exitRound) return;
    _exitWaiting = false;
    LOG_WARN(L"exit goes on without %d browser(s) that did not close in time", _openBrowsers);
    if (_closeCallback) _closeCallback();
  });
}

void CefMgr::OnBrowserClosed() {
  if (_openBrowsers > 0) --_openBrowsers;
  if (_openBrowsers != 0) return;
  // Cleared before the callback so that a timer still pending finds nothing to do and does not run
  // the callback a second time.
  _exitWaiting = false;
  if (_closeCallback) _closeCallback();
}

QString CefMgr::AskSavePath(const QString& suggestedName) const {
  if (_saveDialog) return _saveDialog(suggestedName);
  return QFileDialog::getSaveFileName(nullptr, QString(), suggestedName);
}

std::wstring CefMgr::BridgeWindowClass() const {
  if (!_bridgeWindowClass.empty()) return _bridgeWindowClass;
  return MsgMgr::Instance().GetWndClassName();
}
