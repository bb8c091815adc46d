#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <mutex>

#include "base/MsgWindow.h"
#include "browser/BrowserTestWnd.h"
#include "browser/CefBrowserControl.h"
#include "browser/CefMgr.h"
#include "duilib/TestWindow.h"
#include "service/LoopbackServer.h"
#include "support/TempFolder.h"
#include "ui/IBrowserControl.h"
#include "webengine/EngineTestSupport.h"

using browser_test::BrowserTestWnd;
using engine_test::Html;
using engine_test::WaitFor;

namespace {

// The pages the tests load, from loopback servers of two origins.
class CefBrowserControlTest : public ::testing::Test {
 protected:
  void SetUp() override { Open(L""); }
  void TearDown() override {
    if (control) control->CloseBrowser();
    wnd.reset();
    WaitFor([] { return CefMgr::Instance().OpenBrowserCount() == 0; });
  }

  void Open(const std::wstring& attributes, const std::wstring& above = L"") {
    if (control) control->CloseBrowser();
    wnd = std::make_unique<BrowserTestWnd>(attributes, above);
    ASSERT_TRUE(wnd->Create(nullptr, 0, 0));
    wnd->MoveWindow(0, 0, 800, 600);
    wnd->ShowWindow(true, true);
    browser = dynamic_cast<IBrowserControl*>(wnd->Found());
    control = dynamic_cast<CefBrowserControl*>(wnd->Found());
    ASSERT_NE(browser, nullptr);
    browser->Owner().onLoadEnd = [this](const std::wstring& url, int) { loadEnds.push_back(url); };
    browser->Owner().onLoadError = [this](const std::wstring& url, int code, const std::wstring&) {
      loadErrors.emplace_back(url, code);
    };
  }

  bool WaitLoads(std::size_t count) {
    return WaitFor([&] { return loadEnds.size() >= count; });
  }

  // Loads a local page with a text field; the page's view once it shows, else null.
  QWidget* ShowPageWithAField() {
    pages.Write("field.html", "<html><body><input id=\"q\"></body></html>");
    const std::size_t before = loadEnds.size();
    browser->LoadUrl(L"", QUrl::fromLocalFile(QString::fromStdString(pages.Utf8("field.html")))
                              .toString()
                              .toStdWString());
    QWidget* view = WaitLoads(before + 1) ? control->GetBrowserWindow() : nullptr;
    return view && WaitFor([&] { return view->isVisible(); }) ? view : nullptr;
  }

  std::unique_ptr<BrowserTestWnd> wnd;
  IBrowserControl* browser = nullptr;
  CefBrowserControl* control = nullptr;
  std::vector<std::wstring> loadEnds;
  std::vector<std::pair<std::wstring, int>> loadErrors;
  testing_support::TempFolder pages;
};

std::wstring Wide(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

TEST_F(CefBrowserControlTest, LocalPageShowsOverTheControl) {
  testing_support::TempFolder folder;
  folder.Write("page.html", "<html><body><h1>local</h1></body></html>");
  const std::wstring url = QUrl::fromLocalFile(QString::fromStdString(folder.Utf8("page.html")))
                               .toString()
                               .toStdWString();
  EXPECT_EQ(wnd->Found()->GetInterface(L"CefBrowserCtrl"), control);
  browser->LoadUrl(L"", url);
  ASSERT_TRUE(WaitLoads(1));
  EXPECT_EQ(loadEnds.front(), url);
  EXPECT_EQ(browser->GetCurrentUrl(), url);
  EXPECT_EQ(control->PageState(), kPageLoaded);
  QWidget* view = control->GetBrowserWindow();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  const DuiLib::RECT& rc = control->GetPos();
  EXPECT_EQ(view->geometry(), QRect(rc.left, rc.top, rc.Width(), rc.Height()));

  // The page already shown, asked for in other letter case, is not loaded again.
  QString upper = QString::fromStdWString(url);
  upper.replace(QStringLiteral("page.html"), QStringLiteral("PAGE.HTML"));
  browser->Navigate(upper.toStdWString());
  EXPECT_EQ(control->PageState(), kPageLoaded);

  // A hidden control hides the browser with it.
  control->SetVisible(false);
  EXPECT_FALSE(view->isVisible());
  control->SetVisible(true);
  EXPECT_TRUE(view->isVisible());
}

TEST_F(CefBrowserControlTest, FailedLoadShowsTheFailedPageAndReloadRecovers) {
  Open(
      L"loadingpage=\"&lt;VerticalLayout name=&quot;loading&quot;/&gt;\" "
      L"loadfailedpage=\"&lt;VerticalLayout name=&quot;failed&quot;&gt;&lt;Button "
      L"name=&quot;btn_reload&quot; width=&quot;100&quot; height=&quot;40&quot;/&gt;"
      L"&lt;/VerticalLayout&gt;\"");
  // A port nobody listens on, which a server takes later.
  uint16_t port = 0;
  {
    standin::LoopbackServer probe([](const standin::RecordedRequest&) { return Html(""); });
    ASSERT_TRUE(probe.Start());
    port = probe.Port();
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/page";
  browser->LoadUrl(L"", Wide(url));
  EXPECT_EQ(control->PageState(), kPageLoading);
  ASSERT_TRUE(WaitFor([&] { return !loadErrors.empty(); }));
  EXPECT_EQ(loadErrors.front().first, Wide(url));
  EXPECT_NE(loadErrors.front().second, 0);
  EXPECT_TRUE(loadEnds.empty());
  EXPECT_EQ(control->PageState(), kPageFailed);
  DuiLib::CControlUI* failed = wnd->GetPaintManager().FindControl(L"failed");
  ASSERT_NE(failed, nullptr);
  EXPECT_TRUE(failed->IsVisible());
  EXPECT_FALSE(control->GetBrowserWindow()->isVisible());

  standin::LoopbackServer::Options options;
  options.port = port;
  standin::LoopbackServer server(
      [](const standin::RecordedRequest&) { return Html("<html><body>back</body></html>"); },
      options);
  ASSERT_TRUE(server.Start());
  DuiLib::CControlUI* reload = wnd->GetPaintManager().FindControl(L"btn_reload");
  ASSERT_NE(reload, nullptr);
  // A person clicks the button once it is drawn, and drawing lays the failed page out: on a busy
  // machine the click could otherwise come first and land on the window's corner.
  ASSERT_TRUE(WaitFor([&] {
    wnd->GetPaintManager().UpdateLayout();
    const DuiLib::RECT& rc = reload->GetPos();
    return reload->IsVisible() && rc.right > rc.left && rc.bottom > rc.top;
  }));
  const DuiLib::RECT clicked = reload->GetPos();
  duitest::ClickControl(wnd->GetHWND(), reload);
  // Says, when it fails now and then, whether the reload reached the server at all.
  ASSERT_TRUE(WaitLoads(1)) << "page state " << control->PageState() << ", load errors "
                            << loadErrors.size() << ", requests served " << server.Requests().size()
                            << ", button at " << clicked.left << "," << clicked.top << "-"
                            << clicked.right << "," << clicked.bottom;
  EXPECT_EQ(control->PageState(), kPageLoaded);
  EXPECT_FALSE(failed->IsVisible());
  EXPECT_TRUE(control->GetBrowserWindow()->isVisible());
}

// A page whose certificate nobody vouches for is not shown: the login pages must not be
// taken over on the way.
TEST_F(CefBrowserControlTest, SelfSignedCertificateFailsTheLoad) {
  standin::LoopbackServer::Options options;
  options.tls = true;
  standin::LoopbackServer server(
      [](const standin::RecordedRequest&) { return Html("<html><body>secret</body></html>"); },
      options);
  ASSERT_TRUE(server.Start());
  const std::wstring url = Wide(server.BaseUrl() + "/login");
  browser->LoadUrl(L"", url);
  ASSERT_TRUE(WaitFor([&] { return !loadErrors.empty(); }));
  EXPECT_EQ(loadErrors.front().first, url);
  // Refused for its certificate, not for any other failure on the way (the engine's network
  // errors -200 to -299 are the certificate's).
  const int code = loadErrors.front().second;
  EXPECT_TRUE(code <= -200 && code > -300) << "load failed with " << code;
  EXPECT_TRUE(loadEnds.empty());
  EXPECT_EQ(control->PageState(), kPageFailed);
}

// Ctrl+S in the page goes to the owner; with Shift, or without an owner's answer, it stays
// the page's.
TEST_F(CefBrowserControlTest, CtrlSReachesTheOwner) {
  testing_support::TempFolder folder;
  folder.Write("page.html", "<html><body>keys</body></html>");
  browser->LoadUrl(L"", QUrl::fromLocalFile(QString::fromStdString(folder.Utf8("page.html")))
                            .toString()
                            .toStdWString());
  ASSERT_TRUE(WaitLoads(1));
  QWidget* keys = control->GetBrowserWindow()->focusProxy();
  ASSERT_NE(keys, nullptr);
  int asked = 0;
  control->Extras().onCtrlS = [&] {
    ++asked;
    return true;
  };
  struct Case {
    Qt::KeyboardModifiers modifiers;
    int key;
    int asked;
  };
  for (const Case& c :
       {Case{Qt::ControlModifier, Qt::Key_S, 1},
        Case{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S, 0},
        Case{Qt::NoModifier, Qt::Key_S, 0}, Case{Qt::ControlModifier, Qt::Key_A, 0}}) {
    asked = 0;
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(keys, &press);
    EXPECT_EQ(asked, c.asked) << c.key << " " << c.modifiers.toInt();
  }
}

// The keys stay where they are while the pointer passes over the page, as they do over any
// control; a click in the page gives it the keys, and the window knows the page has them, so
// that the field before lets them go and Tab goes on from the page.
TEST_F(CefBrowserControlTest, TheKeysGoToThePageOnAClickNeverOnThePointerPassing) {
  Open(L"", L"<Edit name=\"edit_before\" height=\"30\"/>");
  DuiLib::CPaintManagerUI& pm = wnd->GetPaintManager();
  DuiLib::CControlUI* field = pm.FindControl(L"edit_before");
  ASSERT_NE(field, nullptr);
  duitest::ClickControl(wnd->GetHWND(), field);
  ASSERT_TRUE(duitest::RunUntilFocusOn(pm, L"edit_before"));

  // Before the page is there the control is drawn by the window itself; then the page's view.
  const QPoint middle = duitest::CenterOf(control);
  const QPoint fieldMiddle = duitest::CenterOf(field);
  const auto passOver = [&] {
    for (int y = fieldMiddle.y(); y <= middle.y(); y += 4) {
      duitest::MoveTo(wnd->GetHWND(), middle.x(), y);
    }
    duitest::MoveTo(wnd->GetHWND(), 2, 2);
  };
  passOver();
  EXPECT_EQ(duitest::FocusName(pm), L"edit_before");
  QWidget* view = ShowPageWithAField();
  ASSERT_NE(view, nullptr) << "the page did not show";
  passOver();
  EXPECT_EQ(duitest::FocusName(pm), L"edit_before") << "the pointer took the keys";
  EXPECT_FALSE(view->hasFocus());

  duitest::Click(wnd->GetHWND(), middle.x(), middle.y());
  EXPECT_TRUE(duitest::RunUntilFocusOn(pm, L"cef_browser_web"));
  EXPECT_TRUE(view->hasFocus());
  // Given back to the field by the window, they leave the page.
  pm.Navigator().HandKeysTo(field, true);
  EXPECT_TRUE(duitest::RunUntil([&] { return !view->hasFocus(); }));
  EXPECT_EQ(duitest::FocusName(pm), L"edit_before");
}

// The page is a stop of the window's Tab order: Tab from the button before it hands the keys to
// the page's own widget, which shows its own caret, so the window draws no frame around it.
TEST_F(CefBrowserControlTest, TabFromTheControlBeforeGivesThePageTheKeys) {
  Open(L"", L"<Button name=\"btn_before\" height=\"30\" text=\"before\"/>");
  DuiLib::CPaintManagerUI& pm = wnd->GetPaintManager();
  QWidget* view = ShowPageWithAField();
  ASSERT_NE(view, nullptr) << "the page did not show";
  ASSERT_TRUE(pm.Navigator().HandKeysTo(pm.FindControl(L"btn_before"), true));
  ASSERT_TRUE(duitest::RunUntilFocusOn(pm, L"btn_before"));

  duitest::KeyClick(wnd->GetHWND(), Qt::Key_Tab);
  EXPECT_TRUE(duitest::RunUntilFocusOn(pm, L"cef_browser_web"));
  EXPECT_TRUE(duitest::RunUntil([&] { return view->hasFocus(); }));
  EXPECT_FALSE(pm.Navigator().IsCueDrawn());
}

// Addresses that are no web or local page leave the page shown as it is and tell the owner.
TEST_F(CefBrowserControlTest, AddressesThatAreNoPagesAreRefused) {
  standin::LoopbackServer server(
      [](const standin::RecordedRequest&) { return Html("<html><body>page</body></html>"); });
  ASSERT_TRUE(server.Start());
  const std::wstring page = Wide(server.BaseUrl() + "/page");
  browser->LoadUrl(L"", page);
  ASSERT_TRUE(WaitLoads(1));
  for (const wchar_t* address :
       {L"javascript:document.title='x'", L"data:text/html,<b>x</b>", L"ftp://127.0.0.1/x",
        L"chrome://version", L"view-source:http://127.0.0.1/"}) {
    loadErrors.clear();
    browser->Navigate(address);
    ASSERT_EQ(loadErrors.size(), 1u) << QString::fromWCharArray(address).toStdString();
    EXPECT_EQ(loadErrors[0].first, address);
    EXPECT_EQ(loadErrors[0].second, kErrorAddressRefused);
    EXPECT_EQ(control->PageState(), kPageLoaded);
    EXPECT_EQ(browser->GetCurrentUrl(), page);
  }
  loadErrors.clear();
  browser->LoadUrl(L"", L"javascript:void(0)");
  EXPECT_EQ(loadErrors.size(), 1u);
  EXPECT_EQ(browser->GetCurrentUrl(), page);
}

// A page that asks for a new window (a link with a target, a script) gets it in place: no other
// window opens and the control shows the new page.
TEST_F(CefBrowserControlTest, PopupsOpenInPlace) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    if (request.Path() == "/first") {
      return Html("<a id='link' target='_blank' href='/second'>second</a>");
    }
    return Html("<html><body>" + request.Path() + "</body></html>");
  });
  ASSERT_TRUE(server.Start());
  browser->LoadUrl(L"", Wide(server.BaseUrl() + "/first"));
  ASSERT_TRUE(WaitLoads(1));
  const int windowsBefore = static_cast<int>(QApplication::topLevelWidgets().size());
  struct Case {
    const char* script;
    const char* path;
  };
  for (const Case& c : {Case{"document.getElementById('link').click();", "/second"},
                        Case{"window.open('/third', 'other');", "/third"}}) {
    const std::size_t before = loadEnds.size();
    if (c.path == std::string("/third")) {
      browser->Navigate(Wide(server.BaseUrl() + "/first"));
      ASSERT_TRUE(WaitLoads(before + 1));
    }
    control->Browser()->RunScript(QString::fromLatin1(c.script), {});
    ASSERT_TRUE(WaitFor([&] {
      return !loadEnds.empty() && loadEnds.back() == Wide(server.BaseUrl() + c.path);
    })) << c.script;
    EXPECT_EQ(browser->GetCurrentUrl(), Wide(server.BaseUrl() + c.path));
  }
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), windowsBefore);
}

// What reaches the hidden message window's text-message path.
struct Received {
  std::mutex lock;
  std::vector<std::pair<uintptr_t, std::string>> messages;
  bool Has(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& m : messages) {
      if (m.second.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

Received& MessageWindow() {
  static Received received;
  static MsgWindow::Handle handle;
  if (!handle) {
    const std::wstring name = L"QvBrowserTestMsgWnd" + std::to_wstring(::getpid());
    MsgWindow::Instance()->RegisterHandler(
        MsgWindow::kCopyData, [](uint32_t, uintptr_t wParam, intptr_t lParam) {
          const auto* data = reinterpret_cast<const CopyDataStruct*>(lParam);
          std::lock_guard<std::mutex> hold(received.lock);
          received.messages.emplace_back(
              wParam, std::string(static_cast<const char*>(data->lpData), data->cbData));
        });
    MsgWindow::Instance()->Create(name, handle);
    CefMgr::Instance().SetBridgeWindowClass(name);
  }
  return received;
}

TEST_F(CefBrowserControlTest, BridgeTakesOnlyWebAddressesFromPagesTheClientOpened) {
  Received& received = MessageWindow();
  {
    std::lock_guard<std::mutex> hold(received.lock);
    received.messages.clear();
  }
  standin::LoopbackServer foreign([](const standin::RecordedRequest& request) {
    if (request.Path() == "/frame") {
      // A frame of another site inside the client's page: no function of its own, its
      // parent's out of reach, and the channel of the page's bridge not there to misuse.
      return Html(
          "<script>"
          "try{window.JsOpenQQService('https://frame-own.test/');}catch(e){}"
          "try{parent.JsOpenQQService('https://frame-parent.test/');}catch(e){}"
          "try{qt.webChannelTransport.send(JSON.stringify({type:6,object:'qvBridge',method:"
          "'call',args:['JsOpenQQService',['https://frame-channel.test/']],id:1}));}catch(e){}"
          "</script>");
    }
    return Html("<script>JsOpenQQService('https://foreign.test/');</script>");
  });
  ASSERT_TRUE(foreign.Start());
  standin::LoopbackServer own([&](const standin::RecordedRequest& request) {
    if (request.Path() == "/calls") {
      return Html(
          "<script>"
          "JsOpenQQService();"
          "JsOpenQQService(42);"
          "JsOpenQQService('file:///bin/sh');"
          "JsOpenQQService('/usr/bin/xterm');"
          "JsOpenQQService('javascript:alert(1)');"
          "JsOpenQQService('https://example.test/x?a=1&b=%E4%B8%AD');"
          "</script>");
    }
    if (request.Path() == "/go") {
      return Html("<script>location.href='" + foreign.BaseUrl() + "/elsewhere';</script>");
    }
    if (request.Path() == "/framed") {
      return Html("<iframe src='" + foreign.BaseUrl() +
                  "/frame' onload=\"JsOpenQQService('https://after-frame.test/')\"></iframe>");
    }
    return Html("<script>JsOpenQQService('https://again.test/');</script>");
  });
  ASSERT_TRUE(own.Start());

  browser->LoadUrl(L"", Wide(own.BaseUrl() + "/calls"));
  ASSERT_TRUE(WaitFor([&] { return received.Has("example.test"); }));
  {
    std::lock_guard<std::mutex> hold(received.lock);
    ASSERT_EQ(received.messages.size(), 1u);
    EXPECT_EQ(received.messages[0].first, 3u);
    EXPECT_EQ(received.messages[0].second,
              "{\n   \"url\" : \"https://example.test/x?a=1&b=%E4%B8%AD\"\n}\n");
  }

  // A page of another origin, reached by the page itself, is refused; the client's own
  // origin afterwards is heard again.
  browser->Navigate(Wide(own.BaseUrl() + "/go"));
  ASSERT_TRUE(WaitFor([&] {
    return !loadEnds.empty() && loadEnds.back() == Wide(foreign.BaseUrl() + "/elsewhere");
  }));
  browser->Navigate(Wide(own.BaseUrl() + "/again"));
  ASSERT_TRUE(WaitFor([&] { return received.Has("again.test"); }));

  browser->Navigate(Wide(own.BaseUrl() + "/framed"));
  ASSERT_TRUE(WaitFor([&] { return received.Has("after-frame.test"); }));
  for (const char* refused : {"foreign.test", "frame-own.test", "frame-parent.test",
                              "frame-channel.test", "file:", "xterm", "javascript"}) {
    EXPECT_FALSE(received.Has(refused)) << refused;
  }
}

TEST_F(CefBrowserControlTest, CapturesTheChosenResponseOnTheUiThread) {
  const std::string image = standin::PatternBytes(0, 70001);
  standin::LoopbackServer server([&](const standin::RecordedRequest& request) {
    if (request.Path() == "/qr.html") {
      return Html("<img src='/connect/qrcode/x'><img src='/other.png'>");
    }
    standin::Reply reply = standin::Reply::Status(200, image);
    reply.headers.emplace_back("Content-Type", "image/png");
    return reply;
  });
  ASSERT_TRUE(server.Start());
  struct Capture {
    std::wstring url;
    int status;
    std::string body;
    bool uiThread;
  };
  std::vector<Capture> captures;
  browser->Owner().onWantCapture = [](const std::wstring& url) {
    return url.find(L"/connect/qrcode/") != std::wstring::npos;
  };
  browser->Owner().onResourceComplete = [&](const std::wstring& url, int status, int,
                                            const std::string& body) {
    captures.push_back({url, status, body, QThread::currentThread() == qApp->thread()});
  };
  // The filter sees every request, also on the UI thread, and may cancel one.
  std::vector<std::wstring> filtered;
  bool filterOffUiThread = false;
  browser->Owner().onResourceFilter = [&](const std::wstring& url, const std::wstring& method,
                                          int64_t) {
    filterOffUiThread |= QThread::currentThread() != qApp->thread();
    filtered.push_back(method + L" " + url);
    return url.find(L"/other.png") != std::wstring::npos ? 0 : 1;
  };
  browser->LoadUrl(L"", Wide(server.BaseUrl() + "/qr.html"));
  ASSERT_TRUE(WaitFor([&] { return !captures.empty(); }));
  ASSERT_TRUE(WaitLoads(1));
  ASSERT_EQ(captures.size(), 1u);
  EXPECT_EQ(captures[0].url, Wide(server.BaseUrl() + "/connect/qrcode/x"));
  EXPECT_EQ(captures[0].status, 200);
  EXPECT_TRUE(captures[0].body == image);
  EXPECT_TRUE(captures[0].uiThread);
  EXPECT_FALSE(filterOffUiThread);
  EXPECT_NE(std::find(filtered.begin(), filtered.end(),
                      L"GET " + Wide(server.BaseUrl() + "/connect/qrcode/x")),
            filtered.end());
  ASSERT_TRUE(WaitFor([&] {
    return std::find(filtered.begin(), filtered.end(),
                     L"GET " + Wide(server.BaseUrl() + "/other.png")) != filtered.end();
  }));
  for (const auto& request : server.Requests()) EXPECT_NE(request.Path(), "/other.png");
}

// A start pays nothing for the engine's GL: making the context the engine shares with the
// windows loads the GL driver (Mesa with LLVM on a desktop without a GPU), so it waits for the
// engine. A program of its own, since this one has loaded the engine long ago.
TEST(BrowserEngineStart, GlContextComesWithTheEngineNotBefore) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gl-sharing")});
  ASSERT_TRUE(child.waitForFinished(120000));
  ASSERT_EQ(child.exitStatus(), QProcess::NormalExit);
  switch (child.exitCode()) {
    case 0:
      break;
    case 4:
      FAIL() << "a GL context was made at the start, before any page";
    case 5:
      FAIL() << "the engine did not load";
    case 6:
      FAIL() << "the engine has no GL context to share with the windows";
    default:
      FAIL() << "the check ended with " << child.exitCode();
  }
}

}  // namespace
