#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestWindow.h"
#include "duilib/UIContainer.h"

using namespace DuiLib;
using duitest::TestWindow;

namespace {

// A control that repaints and tells its window when it is deleted, as a page closing its
// players does; it notes the manager it found then.
class CLoudControl : public CControlUI {
 public:
  explicit CLoudControl(std::vector<CPaintManagerUI*>& seen) : _seen(seen) {}
  ~CLoudControl() override {
    _seen.push_back(GetManager());
    Invalidate();
    NeedUpdate();
    if (GetManager()) GetManager()->SendNotify(this, L"gone");
  }

 private:
  std::vector<CPaintManagerUI*>& _seen;
};

// A window whose tree holds a loud control, its host widget deleted on the loop as a
// destroyed window's is, while the window object (with its manager) stays.
struct ClosedWindow {
  explicit ClosedWindow(std::vector<CPaintManagerUI*>& seen)
      : window(std::make_unique<TestWindow>(L"<VerticalLayout name=\"body\"/>")) {
    if (!window->Open(100, 60)) return;
    loud = new CLoudControl(seen);
    window->Find<CContainerUI>(L"body")->Add(loud);
    window->pm.UpdateLayout();
    QPointer<QWidget> host = window->GetHWND();
    window->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    hostGone = host.isNull();
  }
  std::unique_ptr<TestWindow> window;
  CLoudControl* loud = nullptr;
  bool hostGone = false;
};

// The client's exit: the main window object, deleted after its host widget, takes the pages
// with its manager.
TEST(Teardown, ControlsDeletedWithTheirManagerFindNoManager) {
  std::vector<CPaintManagerUI*> seen;
  ClosedWindow closed(seen);
  ASSERT_TRUE(closed.loud);
  ASSERT_TRUE(closed.hostGone);
  closed.window.reset();
  EXPECT_EQ(seen, std::vector<CPaintManagerUI*>{nullptr});
}

TEST(Teardown, AManagerForgetsItsDeletedHostWidget) {
  std::vector<CPaintManagerUI*> seen;
  ClosedWindow closed(seen);
  ASSERT_TRUE(closed.loud);
  ASSERT_TRUE(closed.hostGone);
  EXPECT_EQ(closed.window->pm.GetPaintWindow(), nullptr);
  // A late repaint, as a player's last event brings, reaches no widget.
  closed.loud->Invalidate();
}

// A control removed during an event is deleted on the loop, or with its manager when the
// window object goes first.
TEST(Teardown, ControlsAwaitingDeletionFindNoManager) {
  std::vector<CPaintManagerUI*> seen;
  ClosedWindow closed(seen);
  ASSERT_TRUE(closed.loud);
  ASSERT_TRUE(closed.hostGone);
  closed.window->Find<CContainerUI>(L"body")->Remove(closed.loud);
  EXPECT_TRUE(seen.empty());
  closed.window.reset();
  EXPECT_EQ(seen, std::vector<CPaintManagerUI*>{nullptr});
}

// Runs the exit-order probe in that order; its status, standard output and error.
struct ProbeRun {
  QProcess::ExitStatus status;
  int code;
  QByteArray out, err;
};

ProbeRun RunProbe(const char* order) {
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Leaks are checked whatever the caller's options for the address checker say, with what the
  // libraries we do not build keep suppressed by name (the probe names Qt's font data itself).
  env.remove(QStringLiteral("ASAN_OPTIONS"));
  env.insert(QStringLiteral("LSAN_OPTIONS"),
             QStringLiteral("suppressions=" QV_LSAN_SUPPRESSIONS ":print_suppressions=0"));
  probe.setProcessEnvironment(env);
  probe.start(QStringLiteral(QV_EXIT_ORDER_PROBE), {QString::fromLatin1(order)});
  if (!probe.waitForFinished(60000)) return {QProcess::CrashExit, -1, {}, "no end in 60 s"};
  return {probe.exitStatus(), probe.exitCode(), probe.readAllStandardOutput().trimmed(),
          probe.readAllStandardError()};
}

// The painting thread's cache of shaped text and the application go in either order at exit
// (a program may keep its application in a static, which goes after the thread's objects),
// and nothing of ours is left allocated. The probe is built with the address checker where the
// compiler has one.
TEST(Teardown, ShapedTextCacheAndApplicationEndInEitherOrder) {
  for (const char* order : {"static", "main", "twice"}) {
    SCOPED_TRACE(order);
    const ProbeRun run = RunProbe(order);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QByteArray("painted"));
  }
}

// The suppressions hide only what is not ours: a block the probe itself leaves allocated is
// reported and fails it.
TEST(Teardown, TheExitProbeReportsALeakOfItsOwn) {
  if (!QV_EXIT_ORDER_PROBE_CHECKS_LEAKS) GTEST_SKIP() << "the probe has no leak checker";
  const ProbeRun run = RunProbe("leak");
  EXPECT_EQ(run.status, QProcess::NormalExit) << run.err.toStdString();
  EXPECT_NE(run.code, 0);
  EXPECT_TRUE(run.err.contains("Direct leak of 64 byte(s)")) << run.err.toStdString();
}

}  // namespace
