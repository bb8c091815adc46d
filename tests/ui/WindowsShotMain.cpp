// Opens each shared window of the client in turn over a plain main window and saves a
// screenshot of it into one folder (scripts/screenshot-windows.sh runs it under Xvfb).
// Usage: ui_windows_shot OUTPUT_FOLDER [--wait-compositor]
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>
#include "base/AppPaths.h"
#include "base/ConfigMgr.h"
#include "duilib/UIComposition.h"
#include "duilib/UIControl.h"
#include "duilib/UILabel.h"
#include "duilib/UIListElement.h"
#include "duilib/UIManager.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UIVerticalLayout.h"
#include "logic/DataMgr.h"
#include "logic/UserInfoMgr.h"
#include "ui/AboutWnd.h"
#include "ui/AccountServices.h"
#include "ui/BaseWnd.h"
#include "ui/ComonProgressWnd.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/FeedbackWnd.h"
#include "ui/ListMenu.h"
#include "ui/LoginWnd.h"
#include "ui/MenuMainConfig.h"
#include "ui/MenuTrayWnd.h"
#include "ui/RkUIList.h"
#include "ui/ShowToastWnd.h"
#include "ui/UIMgr.h"
#include "ui/UIMusicWav.h"
#include "ui/UnitProgress.h"
#include "ui/WndAnimate.h"

namespace {

// The shared controls as a page places them: the time bar, the playing-preview bars and the
// file list with its scroll-bar companion.
class ControlsWnd : public BaseWnd {
 public:
  // The control names bar_host, wav, list_file and ctl_scroll_space in the skin text are looked up
  // again in InitWindow, so a control renamed here must be renamed there too.
  ControlsWnd() {
    SetClassAndTitle(L"ControlsWnd", L"控件");
    _skinPath =
        L"<Window size=\"420,300\" roundcorner=\"12,12\"><Font id=\"0\" name=\"Noto Sans CJK SC\" "
        L"size=\"13\" default=\"true\"/><VerticalLayout bkcolor=\"#FFFFFFFF\" "
        L"inset=\"16,16,16,16\" "
        L"childpadding=\"12\"><Label text=\"预览进度\" height=\"18\" textcolor=\"#FF737374\"/>"
        L"<VerticalLayout name=\"bar_host\" height=\"20\"/>"
        L"<HorizontalLayout height=\"24\" childpadding=\"10\"><Label text=\"正在试听\" "
        L"width=\"64\"/>"
        L"<UIMusicWav name=\"wav\" height=\"20\" width=\"96\"/></HorizontalLayout>"
        L"<HorizontalLayout><RkList name=\"list_file\" vscrollbar=\"true\" bkcolor=\"#FFF5F6F8\" "
        L"itemhotbkcolor=\"#FFF4F6F9\"/><Control name=\"ctl_scroll_space\" width=\"8\" "
        L"bkcolor=\"#FFE8F1FE\"/></HorizontalLayout></VerticalLayout></Window>";
    _style = DuiLib::WS_POPUP;
  }

 protected:
  // The base class goes first because the lookups below need the controls of _skinPath to exist.
  // The casts are static, so each name must belong to a control of the type it is cast to.
  void InitWindow() override {
    BaseWnd::InitWindow();
    // The bar is made in code and put into the empty bar_host container, which the skin keeps 20
    // high to match the fixed height set here.
    auto* bar = new CUnitProgress();
    bar->SetFixedHeight(20);
    static_cast<DuiLib::CContainerUI*>(_pm.FindControl(L"bar_host"))->Add(bar);
    // A play time of 30000 in a total of 60000 shows the bar halfway through, with a start and an
    // end set as well so that the picture has all the marks at once.
    bar->SetTotalTime(60000);
    bar->SetStartRatio(false, 15000000, false);
    bar->SetEndRatio(false, 85000000, false);
    bar->SetPlayTime(30000);
    static_cast<UIMusicWav*>(_pm.FindControl(L"wav"))->Start();
    auto* list = static_cast<CRkUIList*>(_pm.FindControl(L"list_file"));
    list->SetScrollSpace(_pm.FindControl(L"ctl_scroll_space"));
    // Twelve rows of 28 come to 336, more than the whole 300 of the window's height, so the list
    // has to scroll and its scroll bar gets into the picture.
    for (int i = 1; i <= 12; ++i) {
      auto* row = new DuiLib::CListLabelElementUI();
      row->SetFixedHeight(28);
      row->SetText(
          (L"  " + std::to_wstring(i) + L"  录音文件_" + std::to_wstring(i) + L".mp3").c_str());
      list->Add(row);
    }
  }
};

// The plain main window that the scenes open their windows over. Its size of 1000 by 600 is given
// again to MoveWindow in main; the fly scene uses coordinates such as 700,500 that lie within it,
// so a smaller size needs a look at those as well.
class BackdropWnd : public BaseWnd {
 public:
  BackdropWnd() {
    SetClassAndTitle(L"BackdropWnd", L"主窗口");
    _skinPath =
        L"<Window size=\"1000,600\" roundcorner=\"12,12\"><VerticalLayout bkcolor=\"#FFF5F6F8\">"
        L"<HorizontalLayout height=\"48\" bkcolor=\"#FFFFFFFF\" inset=\"16,0,0,0\">"
        L"<Label text=\"文字转语音\" textcolor=\"#FF171718\"/></HorizontalLayout>"
        L"<HorizontalLayout><VerticalLayout width=\"200\" bkcolor=\"#FFFFFFFF\"/>"
        L"<Control/></HorizontalLayout></VerticalLayout></Window>";
    _style = DuiLib::WS_POPUP;
  }
};

// Set once in main before a scene runs; Grab and the QR scene build their paths from it.
QString g_outDir;
// Failures are counted instead of ending the run, so one broken scene still leaves pictures of the
// others; main turns a count above zero into exit code 1.
int g_failures = 0;

// Runs an event loop for the given time instead of sleeping, so painting, timers and animations go
// on meanwhile. Timers armed by a scene can therefore fire inside this call.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Copies the piece of the screen where the window stands, not the window's own drawing, so shadows
// and whatever lies on top are in the picture. The margin is added on each side: with the default
// of 24, a window of 420 by 300 gives a picture of 468 by 348.
void Grab(const QString& name, DuiLib::HWND hwnd, int margin = 24) {
  QScreen* screen = QGuiApplication::primaryScreen();
  const QRect g = hwnd->geometry().adjusted(-margin, -margin, margin, margin);
  const QString path = g_outDir + "/" + name + ".png";
  // A missing screen, an empty grab and a folder that can't be written all end here as one counted
  // failure. The path is printed to standard output only after the file was saved.
  if (!screen || !screen->grabWindow(0, g.x(), g.y(), g.width(), g.height()).save(path)) {
    std::fprintf(stderr, "could not save %s\n", qPrintable(path));
    ++g_failures;
    return;
  }
  std::printf("%s\n", qPrintable(path));
}

// Shoots the newest open pop-up (or browser-hosting pop-up) once it has painted, then lets
// close() end it.
void ShootNewest(const QString& name, bool browserHost, std::function<void(BaseWnd&)> close) {
  // Call this before the call that opens the window: the timer can then fire even when the opening
  // call runs its own loop until the window closes. The lambda holds its values as copies because
  // ShootNewest has long returned by the time it runs.
  QTimer::singleShot(500, [name, browserHost, close]() {
    UIMgr& mgr = UIMgr::Instance();
    BaseWnd* wnd = nullptr;
    // Windows that host a browser are kept in a list apart from the other pop-ups. In both lists
    // the last entry is taken as the newest, and an empty list leaves wnd null, which counts as a
    // failure.
    if (browserHost && !mgr.GetBrowserHostWnds().empty()) wnd = mgr.GetBrowserHostWnds().back();
    if (!browserHost && !mgr.GetPopWnds().empty()) wnd = mgr.GetPopWnds().back();
    if (!wnd) {
      std::fprintf(stderr, "%s: no pop-up open\n", qPrintable(name));
      ++g_failures;
      return;
    }
    Grab(name, wnd->GetHWND());
    // Closing comes after the grab, as the window must still be on the screen for its picture. It
    // also lets an opening call that waits for the window come back to the scene.
    close(*wnd);
  });
}

void ShootNewestPopup(const QString& name, std::function<void(BaseWnd&)> close) {
  ShootNewest(name, false, std::move(close));
}

void CloseWith(BaseWnd& wnd, int result) { wnd.CloseWindow(result); }

// What a login page looks like in place of the embedded browser, which this program lacks.
DuiLib::CControlUI* MakePagePlaceholder() {
  // The empty controls added before and after the label take equal shares of the height, which
  // brings the text to the middle of the page.
  auto* page = new DuiLib::CVerticalLayoutUI();
  page->SetAttribute(L"bkcolor", L"#FFFFFFFF");
  auto* text = new DuiLib::CLabelUI();
  text->SetText(L"（扫码登录页面）");
  text->SetAttribute(L"align", L"center");
  text->SetAttribute(L"textcolor", L"#FFB8B8B9");
  page->Add(new DuiLib::CControlUI());
  page->Add(text);
  page->Add(new DuiLib::CControlUI());
  return page;
}

// A QR-like picture of the size the login window shows.
std::wstring MakeQrPicture(const QString& folder) {
  // The picture is 25 by 25 modules of 8 pixels, which fills the 200 by 200 image exactly.
  QImage image(200, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  // The seed is fixed, so the pattern is the same in each run and screenshots can be compared.
  unsigned seed = 7;
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 25; ++x) {
      seed = seed * 1103515245u + 12345u;
      // The finder squares fill seven modules at the top left, top right and bottom left. Taking x
      // and y modulo 18 maps 18 to 24 onto 0 to 6, so one formula draws all three: at x=20, y=3 it
      // sees 2 and 3 and paints the dark core, at x=19, y=3 it sees 1 and 3 and leaves the light
      // ring. Other modules take bit 16 of the seed, since the lowest bit of such a generator
      // merely alternates.
      const bool finder = ((x < 7 || x > 17) && y < 7) || (x < 7 && y > 17);
      const bool dark = finder ? (x % 18 == 0 || x % 18 == 6 || y % 18 == 0 || y % 18 == 6 ||
                                  (x % 18 >= 2 && x % 18 <= 4 && y % 18 >= 2 && y % 18 <= 4))
                               : (seed >> 16) % 2 == 0;
      if (dark) p.fillRect(x * 8, y * 8, 8, 8, Qt::black);
    }
  }
  // The painter has to finish with the image before the image is written to a file.
  p.end();
  const QString path = folder + "/qr.png";
  image.save(path);
  return path.toStdWString();
}

using Scene = std::function<void(BackdropWnd&)>;

std::vector<std::pair<QString, Scene>> Scenes() {
  // The lambdas below capture mgr by reference. It refers to the object Instance returns and not
  // to a local one, so it still holds when main runs the scenes after this function has returned.
  UIMgr& mgr = UIMgr::Instance();
  std::vector<std::pair<QString, Scene>> scenes;
  // The scenes run in the order they are added here. The file name of a picture is the string
  // given to Grab or the ShootNewest calls inside the scene, so a renamed scene needs the new name
  // in both places.
  scenes.push_back(
      {"msgbox_question", [&mgr](BackdropWnd&) {
         ShootNewestPopup("msgbox_question", [](BaseWnd& w) { CloseWith(w, 1); });
         mgr.ShowMsgBox(L"", L"当前任务列表有未完成的任务，退出程序任务将自动终止，确定继续退出？",
                        2, 1);
       }});
  scenes.push_back({"msgbox_title_error", [&mgr](BackdropWnd&) {
                      ShootNewestPopup("msgbox_title_error", [](BaseWnd& w) { CloseWith(w, 1); });
                      mgr.ShowMsgBox(L"转换失败", L"网络连接超时", 1, 0);
                    }});
  scenes.push_back({"msgbox_check_markup", [&mgr](BackdropWnd&) {
                      ShootNewestPopup("msgbox_check_markup", [](BaseWnd& w) { CloseWith(w, 1); });
                      MsgBoxParam param;
                      // The text has colour markup around the count and a line break, so the
                      // picture shows both being laid out beside the check box.
                      param.text = L"共有 {c #FF2E2E}3{/c} 个文件转换失败，\n是否重新转换？";
                      param.okText = L"重新转换";
                      param.cancelText = L"稍后";
                      bool checked = false;
                      mgr.ShowMsgBoxEx(param, nullptr, L"不再提醒", &checked);
                    }});
  scenes.push_back({"msgbox_success_ok_only", [&mgr](BackdropWnd&) {
                      ShootNewestPopup("msgbox_success_ok_only",
                                       [](BaseWnd& w) { CloseWith(w, 1); });
                      mgr.ShowMsgBox(L"", L"反馈提交成功，感谢您的宝贵意见！", 3, 0);
                    }});
  scenes.push_back({"msgbox_long_text", [&mgr](BackdropWnd&) {
                      ShootNewestPopup("msgbox_long_text", [](BaseWnd& w) { CloseWith(w, 1); });
                      std::wstring text;
                      // Whole sentences of 22 characters are added until the length is at least
                      // 2000, so the text ends up with 91 of them, or 2002 characters.
                      while (text.size() < 2000)
                        text += L"服务器返回错误：请求参数不完整，请稍后重试。";
                      mgr.ShowMsgBox(L"转换失败", text, 1, 1);
                    }});
  scenes.push_back({"toast_plain", [](BackdropWnd& main) {
                      // ShowToast comes back at once, unlike the pop-ups, so the scene itself
                      // waits for the toast to paint, takes the picture and closes it.
                      main.ShowToast(L"请先添加需要转换的文件", 4, "", 3000, 200, true);
                      Wait(500);
                      // With a margin of 0 the picture is exactly the main window, with the toast
                      // lying over it.
                      Grab("toast_plain", main.GetHWND(), 0);
                      main.CloseToast();
                    }});
  scenes.push_back({"toast_long_text", [](BackdropWnd& main) {
                      std::wstring text;
                      // Each round adds 23 characters, line break included, so the loop stops
                      // after 22 rounds with 506.
                      while (text.size() < 500)
                        text += L"服务器返回错误：请求参数不完整，请稍后重试。\n";
                      main.ShowToast(text, 4, "", 3000, 0, true);
                      Wait(500);
                      // This picture follows the toast's own window and not the main window, so
                      // its size shows how far the long text makes the toast grow.
                      Grab("toast_long_text", main.GetToast()->GetHWND());
                      main.CloseToast();
                    }});
  scenes.push_back({"toast_busy", [](BackdropWnd& main) {
                      main.ShowBusyToast(L"正在登录...");
                      Wait(500);
                      Grab("toast_busy", main.GetHWND(), 0);
                      // The busy toast has its own pair of calls: it is opened by ShowBusyToast
                      // and ended by HideBusyToast, not by CloseToast.
                      main.HideBusyToast();
                    }});
  scenes.push_back({"toast_mute", [](BackdropWnd& main) {
                      main.ShowMuteToast();
                      Wait(500);
                      Grab("toast_mute", main.GetHWND(), 0);
                      main.CloseToast();
                    }});
  scenes.push_back({"close_prompt", [&mgr](BackdropWnd&) {
                      ShootNewestPopup("close_prompt", [](BaseWnd& w) { w.CloseWindow(1); });
                      int choice = 0;
                      mgr.ShowClientCloseTipWnd(choice);
                    }});
  scenes.push_back({"progress_plugin_install", [&mgr](BackdropWnd&) {
                      // Fires at 100 ms, well before the picture at 500 ms, so the value and the
                      // text are painted by then. Both timers are armed before the window is
                      // opened.
                      QTimer::singleShot(100, [&mgr]() {
                        if (auto wnd = mgr.GetComonProgressWnd()) {
                          wnd->SetProgressValue(42);
                          wnd->ShowFileName(L"42%");
                        }
                      });
                      ShootNewestPopup("progress_plugin_install", [](BaseWnd& w) {
                        // The cast is static, so the window opened by this scene must be a
                        // BasePopWnd.
                        static_cast<BasePopWnd&>(w).ClosePopup(1u);
                      });
                      mgr.ShowComonProgressWnd(L"正在安装多媒体插件");
                    }});
  scenes.push_back({"feedback_typed", [&mgr](BackdropWnd&) {
                      // The fields are filled at 200 ms, which leaves 300 ms for the repaint
                      // before the picture. The window is looked up when the timer fires because
                      // it does not exist yet when the timer is armed.
                      QTimer::singleShot(200, []() {
                        const auto& wnds = UIMgr::Instance().GetPopWnds();
                        if (wnds.empty()) return;
                        auto& pm = wnds.back()->GetPaintManager();
                        if (auto* rich = dynamic_cast<DuiLib::CRichEditUI*>(
                                pm.FindControl(L"richedit_content"))) {
                          rich->GetTextEdit()->insertPlainText(QStringLiteral(
                              "导出的配音文件在手机上播放没有声音，电脑上可以正常播放。"));
                        }
                        if (auto* contact = pm.FindControl(L"edit_contact"))
                          contact->SetText(L"13800000000");
                      });
                      ShootNewestPopup("feedback_typed", [](BaseWnd& w) { w.CloseWindow(1); });
                      mgr.ShowFeedbackWnd(nullptr);
                    }});
  scenes.push_back({"feedback_at_limit", [&mgr](BackdropWnd&) {
                      QTimer::singleShot(200, []() {
                        const auto& wnds = UIMgr::Instance().GetPopWnds();
                        if (wnds.empty()) return;
                        if (auto* rich = dynamic_cast<DuiLib::CRichEditUI*>(
                                wnds.back()->GetPaintManager().FindControl(L"richedit_content"))) {
                          // 60 characters repeated 10 times make 600. They go in through the
                          // clipboard and paste(), so the edit's handling of pasted text is used,
                          // and they stay on the clipboard afterwards.
                          QGuiApplication::clipboard()->setText(
                              QString(60, QChar(u'长')).repeated(10));
                          rich->GetTextEdit()->paste();
                        }
                      });
                      ShootNewestPopup("feedback_at_limit", [](BaseWnd& w) { w.CloseWindow(1); });
                      mgr.ShowFeedbackWnd(nullptr);
                    }});
  scenes.push_back({"login_qr_loading", [&mgr](BackdropWnd&) {
                      // This setting is static and outlives a window, so the scene states the
                      // value it needs. The next scene, login_qr_code, sets nothing and relies on
                      // false still being in force.
                      CLoginWnd::SetQrMovedForTests(false);
                      ShootNewestPopup("login_qr_loading", [](BaseWnd& w) { w.CloseWindow(1); });
                      mgr.ShowLoginWnd(L"", 0, 0, nullptr);
                    }});
  scenes.push_back({"login_qr_code", [&mgr](BackdropWnd&) {
                      QTimer::singleShot(200, [&mgr]() {
                        auto wnd = mgr.GetLoginWnd();
                        auto* code =
                            wnd ? dynamic_cast<DuiLib::CLabelUI*>(
                                      wnd->GetPaintManager().FindControl(L"lbl_wechat_qrcode"))
                                : nullptr;
                        if (!code) return;
                        // The label's text is cleared so that it does not lie over the picture.
                        code->SetText(L"");
                        // The picture goes into the parent of the output folder, so the output
                        // folder holds only screenshots: for out/shots it is written to
                        // out/qr.png.
                        code->SetBkImage(MakeQrPicture(g_outDir + "/..").c_str());
                      });
                      ShootNewestPopup("login_qr_code", [](BaseWnd& w) { w.CloseWindow(1); });
                      mgr.ShowLoginWnd(L"", 0, 0, nullptr);
                    }});
  scenes.push_back({"login_phone_code_sent", [&mgr](BackdropWnd&) {
                      CLoginWnd::SetQrMovedForTests(true);
                      QTimer::singleShot(200, [&mgr]() {
                        auto wnd = mgr.GetLoginWnd();
                        if (!wnd) return;
                        auto& pm = wnd->GetPaintManager();
                        // The state after a code has been sent is put on by hand, with no request
                        // made: the button is disabled and its countdown text set to 56 seconds.
                        pm.FindControl(L"edit_login_phone")->SetText(L"13800000000");
                        pm.FindControl(L"btn_login_send_ver_code")->SetEnabled(false);
                        pm.FindControl(L"btn_login_send_ver_code")->SetText(L"56s后重新发送");
                      });
                      ShootNewestPopup("login_phone_code_sent",
                                       [](BaseWnd& w) { w.CloseWindow(1); });
                      mgr.ShowLoginWnd(L"", 0, 0, nullptr);
                      // Runs after the login window has closed; without it a later login window
                      // would still start with the setting of this scene.
                      CLoginWnd::SetQrMovedForTests(false);
                    }});
  scenes.push_back({"login_qq_window", [&mgr](BackdropWnd&) {
                      // The flag true makes ShootNewest search the list of browser-hosting
                      // windows, where this one is found.
                      ShootNewest("login_qq_window", true,
                                  [](BaseWnd& w) { static_cast<BasePopWnd&>(w).ClosePopup(1); });
                      mgr.ShowQQLoginWnd(nullptr, "", "");
                    }});
  for (const auto& [name, tab] : std::vector<std::pair<QString, int>>{
           {"about_user_center", 0}, {"about_settings", 1}, {"about_about", 2}}) {
    // name and tab are copied into the lambda because the list they come from is gone once the
    // loop ends, long before the scene runs.
    scenes.push_back({name, [&mgr, name = name, tab = tab](BackdropWnd&) {
                        ShootNewestPopup(name, [](BaseWnd& w) { w.CloseWindow(1); });
                        mgr.ShowAboutWnd(tab);
                      }});
  }
  // Menus are searched for among the top-level widgets and not in the manager's lists. The scenes
  // keep this lambda by value, as it is a local of Scenes.
  const auto shootMenu = [](const QString& name) {
    Wait(400);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* menu = dynamic_cast<CMenuWnd*>(DuiLib::CWindowWnd::FromHWND(w));
      // Skips widgets that are not menus and menus that are hidden, such as one left over from an
      // earlier scene; the first visible one is taken.
      if (!menu || !w->isVisible()) continue;
      Grab(name, menu->GetHWND(), 16);
      menu->CloseWindow(1);
      return;
    }
    std::fprintf(stderr, "%s: no menu open\n", qPrintable(name));
    ++g_failures;
  };
  scenes.push_back({"menu_settings", [shootMenu](BackdropWnd& main) {
                      // The pointer is not kept, since shootMenu finds the menu by itself and
                      // closes it after the picture.
                      new CMenuMainConfig(main.GetHWND(), 900, 100);
                      shootMenu("menu_settings");
                    }});
  scenes.push_back({"menu_tray", [shootMenu](BackdropWnd& main) {
                      new CMenuTrayWnd(main.GetHWND(), 900, 100);
                      shootMenu("menu_tray");
                    }});
  scenes.push_back({"menu_list_at_screen_corner", [shootMenu](BackdropWnd& main) {
                      QScreen* screen = QGuiApplication::primaryScreen();
                      const QRect area = screen->availableGeometry();
                      // QRect::right() is left plus width minus one, so on a 1280 by 800 area the
                      // point is 1269,789. That leaves no room to the right or below, and the
                      // picture shows where the menu places itself then.
                      DuiLib::POINT pt{area.right() - 10, area.bottom() - 10};
                      auto* menu = new CListMenu(main.GetPaintManager().GetRoot());
                      // The factor 3 goes with the three items added below; change both together.
                      menu->ShowAt(33 * 3, pt, main.GetHWND());
                      menu->AddItem(L"复制", 1);
                      menu->AddItem(L"删除", 2);
                      menu->AddItem(L"插入停顿", 3);
                      shootMenu("menu_list_at_screen_corner");
                    }});
  scenes.push_back({"controls_time_bar_wav_list", [](BackdropWnd&) {
                      ControlsWnd wnd;
                      if (!wnd.Create(nullptr, 200, 150)) {
                        ++g_failures;
                        return;
                      }
                      wnd.ShowWindow(true, true);
                      Wait(500);
                      Grab("controls_time_bar_wav_list", wnd.GetHWND());
                      wnd.CloseWindow(1);
                      // The window object lives on the stack, so the loop runs once more here to
                      // let the close finish before the object is destroyed.
                      Wait(50);
                    }});
  scenes.push_back({"fly_icon_mid_flight", [](BackdropWnd& main) {
                      auto* fly = new CWndAnimate();
                      fly->SetImage(L"WndAnimate/fly_icon.png");
                      fly->SetFlyPath(700, 500, 180, 110);
                      fly->Start();
                      // Short enough to catch the icon on its way; the 400 ms after the picture
                      // give the flight time to end before the scene returns.
                      Wait(150);
                      Grab("fly_icon_mid_flight", main.GetHWND(), 0);
                      Wait(400);
                    }});
  return scenes;
}

void WaitForCompositor() {
  QElapsedTimer clock;
  clock.start();
  // Asks about every 50 ms for up to 2000 ms, so around 40 times at most. Running out of time is
  // reported but not counted as a failure, and the scenes still run.
  while (clock.elapsed() < 2000) {
    DuiLib::OverrideCompositionEnabled(-1);
    if (DuiLib::IsCompositionEnabled()) return;
    Wait(50);
  }
  std::fprintf(stderr, "no compositor: windows get a one-pixel frame instead of a shadow\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "C.UTF-8");
  QApplication app(argc, argv);
  // Windows open and close throughout the run; closing one must not make Qt end the application.
  QApplication::setQuitOnLastWindowClosed(false);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--wait-compositor]\n", argv[0]);
    return 2;
  }
  g_outDir = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(g_outDir);
  // Comes before the first window is created, so that the windows find the compositor already
  // running.
  if (argc > 2 && std::string(argv[2]) == "--wait-compositor") WaitForCompositor();
  // The settings and the store of this program's windows live in a folder of its own.
  QTemporaryDir home;
  // Set ahead of the set-up calls below, so that a data path taken from the environment leads into
  // the temporary folder. home is declared before data and users and is therefore removed after
  // they are destroyed.
  qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
  ConfigMgr::Instance().Init();
  SetStorePath(home.path().toStdWString() + L"/store/");
  DataMgrSources sources;
  sources.appDataDir = home.path().toStdWString();
  sources.applicationIdDir = home.path().toStdWString();
  sources.channel = [] { return std::wstring(L"qvdx"); };
  DataMgr data(sources);
  data.InitApplicationData();
  UserInfoMgr users(home.path().toStdWString());
  // The profile given to UpdateUserInfo below repeats the id and token of this login, so that both
  // describe the same account.
  users.Login("u1", "tok", 1);
  auto profile = std::make_shared<UserInfo>();
  profile->id = "u1";
  profile->phone = "13800000000";
  profile->loginToken = "tok";
  users.UpdateUserInfo(profile);
  // The services get plain pointers to locals of main, which is why they are taken back before
  // main returns.
  SetAccountServices(nullptr, &users, &data);
  // The creator and the resource paths below have to be in place before the first window is
  // created, as windows build their controls from them.
  CustomCtrlBuildCallback::SetCreator(L"CefBrowserCtrl", &MakePagePlaceholder);
  DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
  DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
  DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
  DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  auto main = std::make_shared<BackdropWnd>();
  if (!main->Create(nullptr, 60, 60)) return 1;
  main->MoveWindow(60, 60, 1000, 600);
  main->ShowWindow(true, true);
  // Done before the first scene, so the manager knows the main window when it opens pop-ups; the
  // wait that follows lets the main window paint.
  UIMgr::Instance().SetMainWnd(main, nullptr);
  Wait(300);
  for (auto& [name, scene] : Scenes()) {
    scene(*main);
    // Gives a closed window time to go away, so that it is not in the next picture or taken for
    // the newest one.
    Wait(100);
  }
  // The manager lets go of the main window first, so that reset() can drop it; the services are
  // cleared last, while data and users still exist.
  UIMgr::Instance().SetMainWnd(nullptr, nullptr);
  main.reset();
  SetAccountServices(nullptr, nullptr, nullptr);
  // 0 means every picture was saved and 1 that something failed, the main window included; 2 is
  // kept for wrong usage.
  return g_failures == 0 ? 0 : 1;
}
