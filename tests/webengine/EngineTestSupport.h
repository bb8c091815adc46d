#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

#include "service/HttpExchange.h"
#include "support/LoopUntil.h"
#include "webengine/WebEngine.h"

namespace engine_test {

// The process set-up every engine test program shares: offscreen, no sandbox (tests may run
// as root), software drawing, and the module from the build tree. Before QApplication. Nothing
// of GL is asked for here: the engine makes what it shares with the windows when it is
// loaded, as in the client.
inline void PrepareEngineProcess() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-gpu-compositing");
  if (qEnvironmentVariableIsEmpty("QV_WEBENGINE_MODULE")) {
    qputenv("QV_WEBENGINE_MODULE", QV_WEBENGINE_MODULE_PATH);
  }
}

// Runs the loop until done() holds, never asking it again after that; a generous bound, for a
// busy two-core machine.
inline bool WaitFor(const std::function<bool()>& done, int boundMs = 60000) {
  return testing_support::LoopUntil(done, boundMs, 5);
}

inline standin::Reply Html(const std::string& body) {
  standin::Reply reply = standin::Reply::Status(200, body);
  reply.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  return reply;
}

// An owner that records what the engine tells it; the hooks decide what the tests need.
class RecordingEvents : public webengine::IViewEvents {
 public:
  std::vector<webengine::LoadResult> loads;
  std::vector<webengine::DownloadInfo> downloads;
  struct BridgeCall {
    QString name;
    QVariantList args;
    QUrl frameUrl;
  };
  std::vector<BridgeCall> bridgeCalls;
  std::function<QString(const webengine::DownloadInfo&)> savePath;

  void OnLoadStarted(const QUrl&) override {}
  void OnLoadFinished(const webengine::LoadResult& result) override { loads.push_back(result); }
  void OnLoadingState(bool, bool, bool) override {}
  void OnTitleChanged(const QString&) override {}
  void OnPopupRequested(const QUrl&) override {}
  void OnCloseRequested() override {}
  bool OnNavigationRequested(const QUrl&, bool) override { return true; }
  int OnResourceRequest(const QUrl&, const QString&, QUrl&) override { return 1; }
  bool OnWantCapture(const QUrl&) override { return false; }
  void OnResponseCaptured(const QUrl&, int, int, const QByteArray&) override {}
  void OnBridgeCall(const QString& name, const QVariantList& args, const QUrl& frameUrl) override {
    bridgeCalls.push_back({name, args, frameUrl});
  }
  QString OnDownloadRequested(const webengine::DownloadInfo& info) override {
    return savePath ? savePath(info) : QString();
  }
  void OnDownloadUpdated(const webengine::DownloadInfo& info) override {
    downloads.push_back(info);
  }
  bool OnKeyPressed(int, Qt::KeyboardModifiers) override { return false; }
  void OnRenderCrashed() override {}
};

}  // namespace engine_test
