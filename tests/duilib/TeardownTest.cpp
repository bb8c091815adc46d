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

// The painting thread's cache of shaped text and the application go in either order at exit
// (a program may keep its application in a static, which goes after the thread's objects).
// The probe is built with the address checker where the compiler has one.
TEST(Teardown, ShapedTextCacheAndApplicationEndInEitherOrder) {
  for (const char* order : {"static", "main", "twice"}) {
    SCOPED_TRACE(order);
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Qt's and fontconfig's own allocations kept to the end are no fault of this program.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(QV_EXIT_ORDER_PROBE), {QString::fromLatin1(order)});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QByteArray err = probe.readAllStandardError();
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(probe.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(probe.readAllStandardOutput().trimmed(), QByteArray("painted"));
  }
}

}  // namespace
