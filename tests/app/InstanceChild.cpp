// Plays a program start with the program's own single-instance check: the first start serves
// the message window and waits for an activation; a later start hands over by posting 0x1500
// and ends. Prints "ready", "activated", "posted" or "not-found", one per line.
#include "app/SingleInstance.h"
#include "base/MsgWindow.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  switch (SingleInstance::Instance().Check(L"qvdx")) {
    case SingleInstance::Outcome::kHandedOver:
      std::puts("posted");
      return 0;
    case SingleInstance::Outcome::kOtherNotAnswering:
      std::puts("not-found");
      return 0;
    case SingleInstance::Outcome::kMain:
    case SingleInstance::Outcome::kMainUnlocked:
      break;
  }
  QCoreApplication app(argc, argv);
  MsgWindow::Handle window;
  MsgWindow::Instance()->Create(L"qvdxAudioMsgWnd", window);
  if (!window) return 3;
  MsgWindow::Instance()->RegisterHandler(0x1500, [](uint32_t, uintptr_t, intptr_t) {
    std::puts("activated");
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  std::puts("ready");
  std::fflush(stdout);
  const int rc = QCoreApplication::exec();
  MsgWindow::Instance()->Destroy();
  return rc;
}
