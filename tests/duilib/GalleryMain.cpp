// Shows the gallery skin in the window base every window of the client uses (shadow, round
// corners, caption drag, size box). With --screenshot FILE it saves the screen around the
// window once it is drawn; --wait-compositor first waits (a bounded time) for a compositor,
// which the screenshot script starts beside the program.
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <string>

#include "duilib/UIComposition.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "ui/BaseWnd.h"

namespace {

class GalleryWnd : public BaseWnd, public DuiLib::INotifyUI {
 public:
  GalleryWnd() {
    SetClassAndTitle(L"GalleryWnd", L"控件一览");
    _skinPath = L"Gallery/Gallery.xml";
    _style = DuiLib::WS_POPUP;
  }
  ~GalleryWnd() override { _pm.RemoveNotifier(this); }

  void Notify(DuiLib::TNotifyUI& msg) override {
    if (msg.sType != L"click" || !msg.pSender) return;
    if (msg.pSender->GetName() == L"btn_close") QApplication::quit();
    if (msg.pSender->GetName() == L"btn_min")
      SendMessage(DuiLib::WM_SYSCOMMAND, DuiLib::SC_MINIMIZE);
  }

 protected:
  void InitWindow() override {
    BaseWnd::InitWindow();
    _pm.AddNotifier(this);
  }
};

// Polls the display until a compositor owns its selection, for at most two seconds.
void WaitForCompositor() {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 2000) {
    DuiLib::OverrideCompositionEnabled(-1);
    if (DuiLib::IsCompositionEnabled()) return;
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
  }
  std::fprintf(stderr, "no compositor: the window gets a one-pixel frame instead of a shadow\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  // A steady caret, so the focused empty edit shows it in every screenshot.
  QApplication::setCursorFlashTime(0);
  const char* skin = argc > 3 && std::string(argv[1]) == "--skin" ? argv[2] : QV_SKIN_DIR;
  QString shotPath;
  bool waitCompositor = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot" && i + 1 < argc) {
      shotPath = QString::fromLocal8Bit(argv[i + 1]);
    }
    if (std::string(argv[i]) == "--wait-compositor") waitCompositor = true;
  }
  if (waitCompositor) WaitForCompositor();
  DuiLib::CPaintManagerUI::SetResourcePath(QString(skin).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  GalleryWnd wnd;
  if (!wnd.Create(nullptr, 40, 40)) {
    std::fprintf(stderr, "the gallery skin could not be built\n");
    return 1;
  }
  wnd.ShowWindow(true, true);
  if (DuiLib::CControlUI* edit = wnd.GetPaintManager().FindControl(L"edit_contact")) {
    edit->SetFocus();
  }
  if (!shotPath.isEmpty()) {
    // Long enough for the window to map, paint and be composited with its shadow.
    QTimer::singleShot(600, [&]() {
      QScreen* screen = QGuiApplication::primaryScreen();
      const QRect g = wnd.GetHWND()->geometry().adjusted(-24, -24, 24, 24);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
