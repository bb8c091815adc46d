/*
 * Runs the crash reporter's process from locale and log set-up to shutdown. BravekMain parses argv
 * once, then either uploads on its own thread or hands the arguments to RunWindow. There
 * ReporterActions passes the window's requests on to the free functions, and the Qt event loop
 * runs until the frame quits it. Networking is set up before either path and cleaned up after it,
 * with the logger shut down last.
 */
#include "reporter/BravekApp.h"

#include <QApplication>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BuildConfig.h"
#include "base/AppPaths.h"
#include "base/BrandText.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "duilib/UIManager.h"
#include "duilib/UIWindowSystem.h"
#include "net/DataPostMgr.h"
#include "net/HttpGlobal.h"
#include "platform/Unicode.h"
#include "reporter/ClientLauncher.h"
#include "reporter/CrashReportArgs.h"
#include "reporter/CrashReportUpload.h"
#include "reporter/MainFrame.h"
#include "reporter/ReporterAppData.h"

namespace {

// Holds a reference, so the arguments must outlive it, as the ones in BravekMain do. The leading
// :: reaches the free functions; the plain names would find these members.
class ReporterActions : public IReporterActions {
 public:
  explicit ReporterActions(const CrashReportArgs& args) : _args(args) {}
  bool UploadCrashReport() override { return ::UploadCrashReport(_args).sent; }
  void RestartClient() override { StartClientProgram(_args.restartProgram); }
  void ReportCrash() override { ::ReportCrash(_args.channel); }

 private:
  const CrashReportArgs& _args;
};

void LogArguments(const CrashReportArgs& args) {
  // The extra text is the crash handler's own and may carry anything: it is never logged.
  LOG_INFO(L"reporter: %ls mode, report %ls, dump %ls, archive %ls, restart %ls, version %ls",
           args.windowMode ? L"window" : L"silent", args.reportFile.c_str(), args.dumpFile.c_str(),
           args.archiveFile.c_str(), args.restartProgram.c_str(), args.version.c_str());
  for (const std::wstring& note : args.notes) LOG_WARN(L"reporter: %ls", note.c_str());
}

// Without a display Qt would end the process; the report then simply waits on disk.
bool CanShowWindows() {
  // One non-empty value is enough, and an empty one counts as unset. QT_QPA_PLATFORM is asked too
  // because a platform such as offscreen needs no display.
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

int RunWindow(char* program, const CrashReportArgs& args, const BravekHooks& hooks) {
  if (!CanShowWindows()) {
    LOG_ERROR(L"reporter: no display for the window; the crash files stay");
    return 0;
  }
  // Only the program's name: Qt would take a crash file named "-platform" as its own option.
  static int qtArgc = 1;
  // Static because QApplication goes on using argc and argv for as long as it lives.
  static char* qtArgv[] = {program, nullptr};
  QApplication app(qtArgc, qtArgv);
  // The frame hides itself while the upload runs and ends the loop with PostQuitMessage, so a
  // closed window must not end it first.
  QApplication::setQuitOnLastWindowClosed(false);
  const std::string channel = args.channel;
  DuiLib::CPaintManagerUI::SetReplaceProductNameCallback([channel](const DuiLib::CDuiString& t) {
    std::wstring text = t;
    ReplaceProductName(channel.c_str(), text, "");
    return DuiLib::CDuiString(text);
  });
  const std::wstring package = DuiLib::CPaintManagerUI::GetInstancePath() + L"Resource";
  if (!DuiLib::CPaintManagerUI::SetResourceZip(package.c_str())) {
    LOG_ERROR(L"reporter: no skin package at %ls; the crash files stay", package.c_str());
    return 0;
  }
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"Bravek");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"_global_text_skin.xml");
  DuiLib::SetProgramIconFromSkin(L"logo.png");

  ReporterActions actions(args);
  auto frame = std::make_unique<CMainFrame>(actions);
  if (!frame->CreateFrame()) {
    LOG_ERROR(L"reporter: the window cannot be made; the crash files stay");
    return 0;
  }
  if (hooks.windowShown) hooks.windowShown(*frame);
  QApplication::exec();
  // The frame's destructor joins an upload thread that is still running, so no upload is under way
  // when the next two calls run.
  frame.reset();
  DataPostStop();
  DuiLib::CPaintManagerUI::Term();
  return 0;
}

}  // namespace

int BravekMain(int argc, char** argv, const BravekHooks& hooks) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Has to come second, because LC_ALL sets the numeric category too.
  std::setlocale(LC_NUMERIC, "C");
  GetChannel(QV_BRAND_KEY);
  GetSubChannel();
  const ReporterPlaces places = CurrentReporterPlaces();
  if (g_pLogger != nullptr && !places.logDir.empty()) {
    g_pLogger->SetLogFile(places.logDir + L"Bravek.log");
  }
  std::vector<std::wstring> arguments;
  // argv[0] is kept, so the report path is at index 1, where ParseCrashReportArgs expects it.
  for (int i = 0; i < argc; ++i) arguments.push_back(platform::Utf8ToWideString(argv[i]));
  const CrashReportArgs args = ParseCrashReportArgs(arguments, places);
  LogArguments(args);

  HttpGlobalInit();
  if (args.windowMode) {
    RunWindow(argv[0], args, hooks);
  } else {
    UploadCrashReport(args);
  }
  HttpGlobalCleanup();
  if (g_pLogger != nullptr) g_pLogger->Shutdown();
  return 0;
}
