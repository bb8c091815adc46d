// Shows a markup editor with the pause or number-reading picker open above its buttons; with
// --screenshot FILE it saves the screen once both are drawn. For reviewers, not a test.
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"
#include "duilib/WindowWnd.h"
#include "support/ClientSkins.h"
#include "tts/MarkupEditorHooks.h"
#include "tts/SelectAudioBreakWnd.h"
#include "tts/SelectNumberReadWnd.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TtsControls.h"
#include "ui/CustomCtrlBuildCallback.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <string>

namespace {

const wchar_t* kXml =
    LR"(<Window size="560,400" defaultfontcolor="#FF171718">
  <Font id="0" name="Noto Sans CJK SC" size="14" default="true"/>
  <VerticalLayout bkcolor="#FFF5F6F8" inset="16,16,16,16" childpadding="12">
    <TextToAudioEditUI name="richedit_content" bkcolor="#FFFFFFFF" borderround="8,8" bordercolor="#FFE3E5EA" bordersize="1" font="0"/>
    <HorizontalLayout height="32" childpadding="10">
      <Button name="btn_insert_pause" text="插入停顿" width="96" borderround="8,8" bkcolor="#FFFFFFFF" bordercolor="#FFE3E5EA" bordersize="1" textcolor="#FF171718"/>
      <Button name="btn_read_number" text="数字读法" width="96" borderround="8,8" bkcolor="#FFFFFFFF" bordercolor="#FFE3E5EA" bordersize="1" textcolor="#FF171718"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Builds the editor from kXml while its window is being created, and afterwards offers each
// message to the paint manager first; what that does not handle goes to CWindowWnd.
class EditorWnd : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return L"EditorWnd"; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT msg, DuiLib::WPARAM w, DuiLib::LPARAM l) override {
    if (msg == DuiLib::WM_CREATE) {
      pm.Init(GetHWND());
      DuiLib::CDialogBuilder builder;
      DuiLib::CControlUI* root =
          builder.Create(kXml, nullptr, CustomCtrlBuildCallback::Instance(), &pm);
      // Without a control tree there is nothing to show, so creation is answered with -1, the
      // Win32 way of refusing the window.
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
  std::string picker = "pause";
  QString shotPath;
  // Stopping one short of argc keeps argv[i + 1] within the arguments, so a flag given last,
  // without a value, is ignored. If a flag is repeated, its last value wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--picker") picker = argv[i + 1];
    if (std::string(argv[i]) == "--screenshot") shotPath = QString::fromLocal8Bit(argv[i + 1]);
  }
  testing_support::UseClientSkins();
  // Has to precede Create(): WM_CREATE builds kXml there, and its TextToAudioEditUI element is not
  // a stock control.
  RegisterTtsControls();
  EditorWnd wnd;
  if (!wnd.Create(nullptr, L"文字转语音", DuiLib::WS_POPUP, 0, 0, 0, 560, 400)) return 1;
  // Leaves 260 pixels of screen above the editor, the height the screenshot adds at its top for
  // the picker.
  wnd.GetHWND()->move(40, 260);
  wnd.ShowWindow(true, true);
  // GetPos() below needs the button positions, so the layout is settled now instead of at the
  // first paint.
  wnd.pm.UpdateLayout();
  auto* edit = static_cast<CTextToAudioEditUI*>(wnd.pm.FindControl(L"richedit_content"));
  CMarkupEditorHooks::Install(edit);
  edit->SetText(
      L"欢迎收听今天的节目。[break=500]本期我们聊一聊重[=zhong4]庆的美食，"
      L"热线电话[tel=4008123123]，优惠[value=30]元。[audio=12]");
  // Any value but "number" opens the pause picker.
  const bool pause = picker != "number";
  DuiLib::CControlUI* button = wnd.pm.FindControl(pause ? L"btn_insert_pause" : L"btn_read_number");
  const DuiLib::RECT& rc = button->GetPos();
  const QPoint at = wnd.GetHWND()->mapToGlobal(QPoint(rc.left, rc.top));
  if (pause) {
    CSelectAudioBreakWnd::Show(wnd.GetHWND(), button, at.x(),
                               at.y() - CSelectAudioBreakWnd::kOffsetAbove);
  } else {
    CSelectNumberReadWnd::Show(wnd.GetHWND(), button, at.x(),
                               at.y() - CSelectNumberReadWnd::kOffsetAbove);
  }
  if (!shotPath.isEmpty()) {
    // The delay lets the event loop paint both windows first. Capturing locals by reference works
    // because main() is still inside app.exec() when this fires.
    QTimer::singleShot(400, [&]() {
      QScreen* screen = QGuiApplication::primaryScreen();
      // With the editor at 40,260 and 560 by 400 in size, this is the area from 20,0, 600 wide and
      // 680 high.
      const QRect g = wnd.GetHWND()->geometry().adjusted(-20, -260, 20, 20);
      // Grabs the screen, not the editor widget, so the separate picker window is in the picture
      // too.
      const bool ok =
          screen && screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(shotPath);
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return app.exec();
}
