// Shows the gallery skin; with --screenshot FILE it saves the screen once the window is drawn.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>

#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"

namespace {

class GalleryWnd : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return L"GalleryWnd"; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    if (msg == DuiLib::WM_CREATE) {
      pm.Init(GetHWND());
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root = builder.Create(L"Gallery/Gallery.xml", nullptr, nullptr, &pm);
      if (!root) return -1;
      pm.AttachDialog(root);
      return 0;
    }
    DuiLib::LRESULT r = 0;
    if (pm.GetPaintWindow() && pm.MessageHandler(msg, w, l, r)) return r;
    return CWindowWnd::HandleMessage(msg, w, l);
  }
  DuiLib::CPaintManagerUI pm;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  const char* skin = argc > 3 && std::string(argv[1]) == "--skin" ? argv[2] : QV_SKIN_DIR;
  QString shotPath;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
  }
  DuiLib::CPaintManagerUI::SetResourcePath(QString(skin).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  GalleryWnd wnd;
  if (!wnd.Create(nullptr, L"控件一览", DuiLib::WS_POPUP, 0, 0, 0, 0, 0)) {
    std::fprintf(stderr, "the gallery skin could not be built\n");
    return 1;
  }
  wnd.GetHWND()->move(20, 20);
  wnd.ShowWindow(true, true);
  if (!shotPath.isEmpty()) {
    // Two turns of the loop: one to map the window, one to paint it.
    QTimer::singleShot(300, [&]() {
      QScreen* screen = QGuiApplication::primaryScreen();
      const QRect g = wnd.GetHWND()->geometry().adjusted(-20, -20, 20, 20);
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
