#include "app/QvAudioApp.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "app/AppLogic.h"
#include "app/AppProcess.h"
#include "app/SessionSignals.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "logic/MsgMgr.h"
#include "media/QvMediaPlayer.h"
#include "pages/MainWnd.h"
#include "ui/QtShellServices.h"
#include "ui/UIMgr.h"

namespace {

constexpr uint32_t kAppLogFolderLimit = 83886080;

// Prints "painted" on stdout once the main window has drawn itself; the start-up benchmark and
// the end-to-end tests wait for that line instead of guessing a time.
class FirstPaintProbe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !_done) {
      _done = true;
      // After the paint has been handled, so the window really holds its pixels.
      QTimer::singleShot(0, [] { QvAudioApp::Probe("painted"); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool _done = false;
};

bool g_probe = false;

}  // namespace

void InitAppLogger() {
  if (g_pLogger == nullptr) return;
  const std::wstring logDir = GetLogDir();
  if (!logDir.empty()) g_pLogger->SetLogFile(logDir + L"/QvAudio.log");
  g_pLogger->maxLevel = 5;
  g_pLogger->folderLimit = kAppLogFolderLimit;
}

void QvAudioApp::SetFirstPaintProbe(bool enabled) { g_probe = enabled; }

void QvAudioApp::Probe(const char* line) {
  if (!g_probe) return;
  std::puts(line);
  std::fflush(stdout);
}

QvAudioApp::QvAudioApp(int argc, char** argv) : _argc(argc), _argv(argv) {}

QvAudioApp::~QvAudioApp() = default;

bool QvAudioApp::Init() {
  InitAppLogger();
  LOG_INFO(L"-----------------------------QvAudio开始启动-----------------------------");
  LOG_INFO(L"the embedded browser starts with the first web page (module libQvWebEngine.so)");
  GlobalInitMediaPlayer();
  if (!CanShowWindows()) {
    std::fprintf(stderr, "Vuzad 无法启动：没有可用的显示（DISPLAY 或 WAYLAND_DISPLAY 未设置）。\n");
    LOG_ERROR(
        L"-----------------------------QvAudio启动失败 no display-----------------------------");
    return false;
  }
  // Only the program's name: Qt would take our own arguments for its options.
  static int qtArgc = 1;
  static char* qtArgv[] = {_argc > 0 ? _argv[0] : const_cast<char*>("Vuzad"), nullptr};
  _app = std::make_unique<QApplication>(qtArgc, qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Vuzad"));
  InstallQtShellServices();
  if (!MsgMgr::Instance().Init()) {
    LOG_ERROR(
        L"-----------------------------QvAudio启动失败 MsgMgr::Instance()->Init() "
        L"Fail-----------------------------");
    return false;
  }
  const std::wstring folderProblem = CheckUserFolderWritable(GetAppDataDir());
  if (!InitLogic()) {
    LOG_ERROR(
        L"-----------------------------QvAudio启动失败 LogicMgr::Instance()->Init() "
        L"Fail-----------------------------");
    std::fputs("Vuzad 无法启动：主窗口无法创建（程序旁的皮肤包 Resource 是否完整？）。\n", stderr);
    return false;
  }
  SessionSignals::Install(ExitForSession);
  if (g_probe) {
    if (auto wnd = AppMainWnd(); wnd && wnd->GetHWND()) {
      static FirstPaintProbe probe;
      wnd->GetHWND()->installEventFilter(&probe);
    }
  }
  if (!folderProblem.empty()) {
    LOG_ERROR(L"%ls", folderProblem.c_str());
    std::fprintf(stderr, "%s\n", WideToUtf8(folderProblem).c_str());
    // Shown once the loop runs, over the main window.
    QTimer::singleShot(0, [folderProblem] {
      auto wnd = AppMainWnd();
      auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("温馨提示"),
                                  QString::fromStdWString(folderProblem), QMessageBox::Ok,
                                  wnd ? wnd->GetHWND() : nullptr);
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->open();
    });
  }
  LOG_INFO(L"-----------------------------QvAudio启动成功-----------------------------");
  return true;
}

void QvAudioApp::Run() {
  LOG_INFO(L"-----------------------------QvAudio开始运行-----------------------------");
  QApplication::exec();
  SessionSignals::Uninstall();
  ReleaseAppMainWnd();
  LOG_INFO(L"-----------------------------QvAudio运行结束-----------------------------");
}
