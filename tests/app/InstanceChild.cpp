// Plays a program start: the first start takes the single-instance mutex, serves the message
// window and waits for an activation; a later start hands over by posting 0x1500 and ends.
// Prints "ready", "activated", "posted" or "not-found", one per line.
#include "base/MsgWindow.h"
#include "platform/LocalMessageSocket.h"
#include "platform/NamedMutex.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  platform::NamedMutex mutex;
  const auto status = mutex.Create(L"qvdxAudioClient");
  if (status == platform::NamedMutex::Status::kAlreadyExists) {
    const bool posted = platform::PostLocalMessage(L"qvdxAudioMsgWnd", {0x1500, 0, 0, {}});
    std::puts(posted ? "posted" : "not-found");
    return 0;
  }
  if (status != platform::NamedMutex::Status::kCreated) return 2;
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
