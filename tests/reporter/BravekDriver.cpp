// The reporter program with a scripted user at its window, for tests and screenshots. The
// environment variable BRAVEK_DRIVE says what the user does once the window shows:
//   btn_ok | btn_close   click that button
//   close                close the window from the system (nothing is sent)
//   shot:<file>          save a picture of the screen around the window, then close it
// Whatever the action, a window without the program's icon (what the task bar shows) ends the
// program at once with exit code 4.
// Without it the program behaves exactly as "Bravek".
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <string>

#include "duilib/TestWindow.h"
#include "reporter/BravekApp.h"
#include "reporter/MainFrame.h"

namespace {

void Drive(CMainFrame& frame, const std::string& action) {
  if (frame.GetHWND()->windowIcon().isNull()) std::exit(4);
  frame.GetPaintManager().UpdateLayout();
  if (action == "btn_ok" || action == "btn_close") {
    const std::wstring name(action.begin(), action.end());
    if (DuiLib::CControlUI* button = frame.GetPaintManager().FindControl(name.c_str())) {
      duitest::ClickControl(frame.GetHWND(), button);
    }
    return;
  }
  if (action.rfind("shot:", 0) == 0) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect g = frame.GetHWND()->geometry().adjusted(-24, -24, 24, 24);
    if (screen == nullptr || !screen->grabWindow(0, g.x(), g.y(), g.width(), g.height())
                                  .save(QString::fromStdString(action.substr(5)))) {
      std::exit(3);
    }
  }
  frame.GetHWND()->close();
}

}  // namespace

int main(int argc, char** argv) {
  const char* drive = std::getenv("BRAVEK_DRIVE");
  BravekHooks hooks;
  if (drive != nullptr) {
    const std::string action = drive;
    hooks.windowShown = [action](CMainFrame& frame) {
      // A moment for the window to be mapped and painted, as a user's eye needs one too.
      QTimer::singleShot(action.rfind("shot:", 0) == 0 ? 400 : 50,
                         [&frame, action] { Drive(frame, action); });
    };
  }
  return BravekMain(argc, argv, hooks);
}
