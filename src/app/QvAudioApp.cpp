#include "app/QvAudioApp.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/AfterFirstPaint.h"
#include "app/AppEntry.h"
#include "app/AppLogic.h"
#include "app/AppProcess.h"
#include "app/CrashHandler.h"
#include "app/SessionSignals.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "base/StartupWrites.h"
#include "duilib/UIWindowSystem.h"
#include "logic/MsgMgr.h"
#include "media/MediaLibraryStart.h"
#include "net/HttpGlobal.h"
#include "pages/MainWnd.h"
#include "platform/BrokenDisplay.h"
#include "ui/FontConfigPreload.h"
#include "ui/QtShellServices.h"
#include "ui/UIMgr.h"

namespace {

constexpr uint32_t kAppLogFolderLimit = 83886080;
// The deferred start-up work runs at the latest this long after the main window was made,
// also when the window never paints (started hidden).
constexpr std::chrono::milliseconds kFirstPaintBound{5000};
// Past the bound above, should the deferred work itself never come (a start that failed).
constexpr std::chrono::milliseconds kNetworkHoldBound{8000};
// A display answers a connection in milliseconds; a remote one, or one on a machine far busier
// than any a user works at, in seconds.
constexpr std::chrono::milliseconds kDisplayAnswerBound{15000};

bool g_probe = false;
QtMessageHandler g_qtMessages = nullptr;

void TellNoWindowSystem(const char* why, const std::wstring& detail) {
  std::fprintf(stderr, "Vuzad 无法启动：无法连接到显示（DISPLAY 所指的显示%s）。\n", why);
  LOG_ERROR(L"-----------------------------QvAudio启动失败 no window system: %ls", detail.c_str());
}

// Qt ends the program (a fatal message, an abort) when no window system can be reached, as when
// the display named is not there: that is no crash, so no dump and no reporter on a display
// that is gone, but the start's failure with its reason.
void EndStartWithoutWindowSystem(QtMsgType type, const QMessageLogContext& context,
                                 const QString& text) {
  if (g_qtMessages != nullptr) g_qtMessages(type, context, text);
  if (type != QtFatalMsg) return;
  TellNoWindowSystem("不存在或已关闭", text.toStdWString());
  // The banner ends this run's log as it ends every other.
  LogExitBanner();
  if (g_pLogger != nullptr) g_pLogger->Shutdown();
  ::_exit(kExitStartFailed);
}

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

QvAudioApp::~QvAudioApp() {
  // Its descriptor may be another file's once the application object has closed it.
  if (_app) platform::WatchDisplayConnection(-1);
}

bool QvAudioApp::Init() {
  InitAppLogger();
  LOG_INFO(L"-----------------------------QvAudio开始启动-----------------------------");
  LOG_INFO(L"the embedded browser starts with the first web page (module libQvWebEngine.so)");
  // Bound by the first job that plays a sound or reads a duration, not with the start: a
  // preview asked for binds it on a thread of its own while its speech is being made.
  DeferMediaPlayerInit();
  if (!CanShowWindows()) {
    std::fprintf(stderr, "Vuzad 无法启动：没有可用的显示（DISPLAY 或 WAYLAND_DISPLAY 未设置）。\n");
    LOG_ERROR(
        L"-----------------------------QvAudio启动失败 no display-----------------------------");
    return false;
  }
  FontConfigPreload fontConfig;
  // The display can go while the application object is being made, and the GL driver then
  // faults with no way back to the log's writer.
  if (g_pLogger != nullptr) {
    CrashHandler::Instance().PrepareDisplayGoneEntries(g_pLogger->FilePathToday());
  }
  if (!DuiLib::DisplayAnswersWithin(kDisplayAnswerBound)) {
    TellNoWindowSystem("没有应答", L"the display " + Utf8ToWide(qgetenv("DISPLAY").toStdString()) +
                                       L" took the connection and did not answer");
    return false;
  }
  // Only the program's name: Qt would take our own arguments for its options.
  static int qtArgc = 1;
  static char* qtArgv[] = {_argc > 0 ? _argv[0] : const_cast<char*>("Vuzad"), nullptr};
  g_qtMessages = qInstallMessageHandler(&EndStartWithoutWindowSystem);
  _app = std::make_unique<QApplication>(qtArgc, qtArgv);
  qInstallMessageHandler(g_qtMessages);
  platform::WatchDisplayConnection(DuiLib::DisplayConnectionFd());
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
  HoldStartupWrites();
  AfterFirstPaint::Instance().Add(&FlushStartupWrites);
  // The requests the logic and the main window start (the client settings, the catalogues,
  // the adverts, the update check, the statistics) go out once the window stands: their
  // library's load and their answers' handlers held its first picture back. Their answers
  // land on the window as a slow network's always did.
  HoldNetworkRequests(kNetworkHoldBound);
  AfterFirstPaint::Instance().Add(&ReleaseNetworkRequests);
  // The main window's first text is Qt's first use of fontconfig: should the read not have
  // ended yet (offscreen, where nothing waits for a display), a second read beside it would
  // cost the window's thread the whole read again.
  fontConfig.Wait();
  if (!InitLogic()) {
    // What the start wrote so far (a new user's settings, the device id) is this run's all the
    // same: the next start finds them. The work the logic began (its first requests) ends
    // before the process does, not under the static objects' end.
    FlushStartupWrites();
    ExitLogic();
    LOG_ERROR(
        L"-----------------------------QvAudio启动失败 LogicMgr::Instance()->Init() "
        L"Fail-----------------------------");
    std::fputs("Vuzad 无法启动：主窗口无法创建（程序旁的皮肤包 Resource 是否完整？）。\n", stderr);
    return false;
  }
  SessionSignals::Install(ExitForSession);
  if (auto wnd = AppMainWnd()) AfterFirstPaint::Instance().Watch(wnd->GetHWND(), kFirstPaintBound);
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
  FlushStartupWrites();
  ReleaseNetworkRequests();
  SessionSignals::Uninstall();
  ReleaseAppMainWnd();
  LOG_INFO(L"-----------------------------QvAudio运行结束-----------------------------");
}
