#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserTestWnd.h"
#include "browser/CefBrowserControl.h"
#include "browser/CefMgr.h"
#include "service/LoopbackServer.h"
#include "support/FakeDialogs.h"
#include "support/TempFolder.h"
#include "ui/IBrowserControl.h"
#include "webengine/EngineTestSupport.h"

using browser_test::BrowserTestWnd;
using engine_test::Html;
using engine_test::WaitFor;

namespace {

std::wstring HandlerWide(const std::string& s) { return QString::fromStdString(s).toStdWString(); }

// The two outside sites of the browsing rules, in the settings file of this run.
void WriteSites(const std::string& creatorSite, const std::string& liveSite) {
  const char* path = std::getenv("QV_URL_INI");
  ASSERT_NE(path, nullptr);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[Param]\r\ncreator_site_domain=" << creatorSite << "\r\nlive_site_domain=" << liveSite
      << "\r\n";
}

class CefBrowserHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenWithSites("https://creator.invalid", "https://live.invalid"); }

  // A browser window whose rules know the two outside sites given; one open before is closed.
  void OpenWithSites(const std::string& creatorSite, const std::string& liveSite) {
    if (control) control->CloseBrowser();
    WriteSites(creatorSite, liveSite);
    wnd = std::make_unique<BrowserTestWnd>();
    ASSERT_TRUE(wnd->Create(nullptr, 0, 0));
    wnd->MoveWindow(0, 0, 800, 600);
    wnd->ShowWindow(true, true);
    control = wnd->Control();
    browser = dynamic_cast<IBrowserControl*>(wnd->Found());
    ASSERT_NE(browser, nullptr);
    browser->Owner().onLoadEnd = [this](const std::wstring& url, int) { loadEnds.push_back(url); };
    browser->Owner().onLoadError = [this](const std::wstring& url, int code, const std::wstring&) {
      loadErrors.emplace_back(url, code);
    };
  }
  void TearDown() override {
    if (control) control->CloseBrowser();
    wnd.reset();
    WaitFor([] { return CefMgr::Instance().OpenBrowserCount() == 0; });
  }

  bool IsShown(const standin::LoopbackServer& server, const std::string& path) const {
    return !loadEnds.empty() && loadEnds.back() == HandlerWide(server.BaseUrl() + path);
  }
  bool LoadedPath(const standin::LoopbackServer& server, const std::string& path) {
    return WaitFor([&] { return IsShown(server, path); });
  }

  // A click in the middle of the page, as a person's: pages may ask for files and for leave
  // confirmations only after one.
  void ClickPage() {
    QWidget* target = control->GetBrowserWindow()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
  }

  // The page's title, read from the page.
  std::string Title() {
    struct Answer {
      std::string title;
      bool done = false;
    };
    auto answer = std::make_shared<Answer>();
    control->Browser()->RunScript(QStringLiteral("document.title"), [answer](const QVariant& v) {
      answer->title = v.toString().toStdString();
      answer->done = true;
    });
    WaitFor([&] { return answer->done; });
    return answer->title;
  }

  // Runs the loop until the condition holds; a modal dialog of the engine that shows up
  // meanwhile is counted and closed, so that a test never hangs on one.
  bool WaitClosingDialogs(const std::function<bool()>& done, int& dialogs) {
    return WaitFor([&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ++dialogs;
        // A question without an escape button ignores a plain close.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
          dialog->reject();
        } else {
          modal->close();
        }
      }
      return done();
    });
  }

  std::unique_ptr<BrowserTestWnd> wnd;
  IBrowserControl* browser = nullptr;
  CefBrowserControl* control = nullptr;
  std::vector<std::wstring> loadEnds;
  std::vector<std::pair<std::wstring, int>> loadErrors;
};

// The engine reports a page of the default port without the port; the client asked for it
// with one, or the other way round. Either way it is the same page.
TEST_F(CefBrowserHandlerTest, OwnPagesAreKnownWithOrWithoutTheDefaultPort) {
  struct Case {
    const wchar_t* opened;
    const char* asking;
    bool own;
  };
  for (const Case& c : {
           Case{L"http://127.0.0.1:80/login", "http://127.0.0.1/other", true},
           Case{L"http://localhost/login", "http://LOCALHOST:80/x?y", true},
           Case{L"https://127.0.0.1:443/login", "https://127.0.0.1/", true},
           Case{L"https://127.0.0.2/login", "https://127.0.0.2:443/x", true},
           Case{L"http://127.0.0.3:8080/", "http://127.0.0.3/", false},
           Case{L"http://127.0.0.4/", "http://127.0.0.4:8080/", false},
           Case{L"https://127.0.0.5/", "http://127.0.0.5/", false},
           Case{L"http://127.0.0.6:443/", "https://127.0.0.6/", false},
       }) {
    browser->Navigate(c.opened);
    EXPECT_EQ(control->IsOwnPage(QUrl(QString::fromLatin1(c.asking))), c.own)
        << QString::fromWCharArray(c.opened).toStdString() << " / " << c.asking;
  }
}

// A load the engine answers with its error page is tried three more times; the owner hears of
// the failure once, after the fourth.
TEST_F(CefBrowserHandlerTest, ErrorPagesAreTriedThreeTimesBeforeTheFailureIsShown) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    if (request.Path() == "/page") return standin::Reply::Close();
    // A connection kept open would be used again, and the engine itself asks once more when a
    // used connection closes without an answer.
    standin::Reply reply = Html("<html><body>fine</body></html>");
    reply.closeAfterReply = true;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  browser->LoadUrl(L"", HandlerWide(server.BaseUrl() + "/page"));
  ASSERT_TRUE(WaitFor([&] { return !loadErrors.empty(); }));
  std::size_t pageRequests = 0;
  for (const auto& request : server.Requests()) pageRequests += request.Path() == "/page";
  EXPECT_EQ(pageRequests, 4u);
  EXPECT_EQ(loadErrors.size(), 1u);
  EXPECT_EQ(loadErrors.front().first, HandlerWide(server.BaseUrl() + "/page"));
  EXPECT_EQ(control->PageState(), kPageFailed);

  // A page that loads starts the count anew.
  browser->Navigate(HandlerWide(server.BaseUrl() + "/fine"));
  ASSERT_TRUE(LoadedPath(server, "/fine"));
  browser->Navigate(HandlerWide(server.BaseUrl() + "/page"));
  ASSERT_TRUE(WaitFor([&] { return loadErrors.size() == 2; }));
  pageRequests = 0;
  for (const auto& request : server.Requests()) pageRequests += request.Path() == "/page";
  EXPECT_EQ(pageRequests, 8u);
}

// The creator site's data export goes out with the site's statistics overview as its
// referrer; its other addresses and other sites keep their own.
TEST_F(CefBrowserHandlerTest, TheCreatorSiteExportGoesOutWithItsReferrer) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    if (request.Path() == "/start") {
      return Html(
          "<img src='/aweme/v1/creator/data/overview/export/?type=1'>"
          "<img src='/aweme/v1/creator/other?x=1'>");
    }
    return Html("");
  });
  ASSERT_TRUE(server.Start());
  ASSERT_NO_FATAL_FAILURE(OpenWithSites(server.BaseUrl(), "https://live.invalid"));
  browser->LoadUrl(L"", HandlerWide(server.BaseUrl() + "/start"));
  ASSERT_TRUE(LoadedPath(server, "/start")) << loadErrors.size();
  ASSERT_TRUE(server.WaitForRequests(3, std::chrono::seconds(60))) << [&] {
    std::string seen;
    for (const auto& request : server.Requests()) seen += request.requestLine + "\n";
    return seen;
  }();
  std::string exportReferrer;
  std::string otherReferrer;
  ASSERT_TRUE(WaitFor([&] {
    for (const auto& request : server.Requests()) {
      if (request.Path().rfind("/aweme/v1/creator/data/overview/export/", 0) == 0) {
        exportReferrer = request.Header("Referer");
      } else if (request.Path().rfind("/aweme/v1/creator/other", 0) == 0) {
        otherReferrer = request.Header("Referer");
      }
    }
    return !exportReferrer.empty() && !otherReferrer.empty();
  }));
  EXPECT_EQ(exportReferrer, server.BaseUrl() + "/data/stats/overview");
  EXPECT_EQ(otherReferrer, server.BaseUrl() + "/start");
}

// Script dialogs of the live-video site's web pages show nothing and answer as cancelled;
// other sites' show the engine's dialog.
TEST_F(CefBrowserHandlerTest, ScriptDialogsOfTheLiveSiteShowNothing) {
  standin::LoopbackServer server([](const standin::RecordedRequest&) {
    return Html(
        "<script>alert('a');"
        "document.title='confirm:'+confirm('b')+' prompt:'+prompt('c','d');</script>");
  });
  ASSERT_TRUE(server.Start());
  standin::LoopbackServer other([](const standin::RecordedRequest&) {
    return Html("<script>alert('a');document.title='done';</script>");
  });
  ASSERT_TRUE(other.Start());
  ASSERT_NO_FATAL_FAILURE(OpenWithSites("https://creator.invalid", server.BaseUrl()));

  int dialogs = 0;
  browser->LoadUrl(L"", HandlerWide(server.BaseUrl() + "/web/room/1"));
  ASSERT_TRUE(WaitClosingDialogs([&] { return IsShown(server, "/web/room/1"); }, dialogs));
  EXPECT_EQ(Title(), "confirm:false prompt:null");
  EXPECT_EQ(dialogs, 0);

  browser->Navigate(HandlerWide(other.BaseUrl() + "/web/room/1"));
  ASSERT_TRUE(WaitClosingDialogs([&] { return dialogs > 0; }, dialogs));
  ASSERT_TRUE(WaitClosingDialogs([&] { return IsShown(other, "/web/room/1"); }, dialogs));
  EXPECT_EQ(Title(), "done");
}

// A page that asks before it is left is left without a question.
TEST_F(CefBrowserHandlerTest, LeavingAPageIsAlwaysConfirmed) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    if (request.Path() == "/form") {
      return Html(
          "<html><body style='margin:0'><div style='width:100vw;height:100vh'></div><script>"
          "window.addEventListener('beforeunload',function(e){e.preventDefault();"
          "e.returnValue='unsaved';return 'unsaved';});"
          "document.body.addEventListener('mouseup',function(){document.title='clicked';});"
          "</script></body></html>");
    }
    return Html("<html><body>next</body></html>");
  });
  ASSERT_TRUE(server.Start());
  browser->LoadUrl(L"", HandlerWide(server.BaseUrl() + "/form"));
  ASSERT_TRUE(LoadedPath(server, "/form"));
  // Pages get their leave question only once a person has used them.
  ASSERT_TRUE(WaitFor([&] {
    ClickPage();
    return Title() == "clicked";
  }));
  int dialogs = 0;
  browser->Navigate(HandlerWide(server.BaseUrl() + "/next"));
  ASSERT_TRUE(WaitClosingDialogs([&] { return IsShown(server, "/next"); }, dialogs));
  EXPECT_EQ(dialogs, 0);
}

// An upload that names video or image types gets the client's own dialog with the fitting
// filters; anything else gets the engine's.
TEST_F(CefBrowserHandlerTest, UploadsOfVideosAndImagesGetTheOwnDialog) {
  testing_support::TempFolder folder;
  folder.Write("a.png", "png");
  folder.Write("b.mp4", "mp4");
  testing_support::FakeDialogs dialogs;
  dialogs.files = {folder.Wide("a.png"), folder.Wide("b.mp4")};
  const std::wstring video =
      L"视频文件(*.mp4;*.m4v;*.ogv;*.mov;*.mkv;*avi;*.flv;*.mpeg;*.ogg;*.vob;*.webm;*.wmv;*.rmvb)";
  const std::wstring image = L"图片文件(*.bmp;*.jpg;*.jpeg;*.png;*.gif;*.jfif;*.pjpeg)";
  struct Case {
    std::string input;  // attributes of the file input
    std::string kind;   // "file", "files", or "" for the engine's dialog
    std::vector<std::wstring> filters;
    std::string title;  // names of the chosen files, as the page sees them
  };
  const Case cases[] = {
      {"accept='image/png,image/jpeg'", "file", {image, L"所有文件"}, "a.png"},
      {"accept='video/mp4,.mov' multiple", "files", {video, L"所有文件"}, "a.png,b.mp4"},
      {"accept='.mp4,.jpg'", "file", {video, image, L"所有文件"}, "a.png"},
      {"accept='image/*'", "", {}, ""},
      {"accept='image/*,video/*'", "", {}, ""},
      {"accept='.txt,.doc'", "", {}, ""},
  };
  standin::LoopbackServer server([&](const standin::RecordedRequest& request) {
    const std::size_t index = std::strtoul(request.Path().c_str() + 1, nullptr, 10);
    if (index >= std::size(cases)) return standin::Reply::Status(404);
    return Html(
        "<html><body style='margin:0'><input type='file' " + cases[index].input +
        " style='display:block;width:100vw;height:100vh'><script>"
        "document.querySelector('input').addEventListener('change',function(e){"
        "document.title=Array.from(e.target.files).map(function(f){return f.name}).join(',');"
        "});</script></body></html>");
  });
  ASSERT_TRUE(server.Start());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    dialogs.kinds.clear();
    std::string path(1, '/');
    path += std::to_string(i);
    browser->Navigate(HandlerWide(server.BaseUrl() + path));
    ASSERT_TRUE(LoadedPath(server, path)) << c.input;
    // A click that comes before the page is laid out finds no input: it is clicked until a
    // dialog has been asked for.
    int engineDialogs = 0;
    int clicks = 0;
    ASSERT_TRUE(WaitClosingDialogs(
        [&] {
          if (!dialogs.kinds.empty() || engineDialogs > 0) return true;
          if (clicks++ % 100 == 0) ClickPage();
          return false;
        },
        engineDialogs))
        << c.input;
    if (c.kind.empty()) {
      EXPECT_TRUE(dialogs.kinds.empty()) << c.input;
      EXPECT_EQ(engineDialogs, 1) << c.input;
      continue;
    }
    EXPECT_EQ(engineDialogs, 0) << c.input;
    ASSERT_EQ(dialogs.kinds.size(), 1u) << c.input;
    EXPECT_EQ(dialogs.kinds[0], c.kind) << c.input;
    std::vector<std::wstring> names;
    for (const auto& filter : dialogs.filters) names.push_back(filter.name);
    EXPECT_EQ(names, c.filters) << c.input;
    EXPECT_EQ(dialogs.filters.back().pattern, L"*") << c.input;
    ASSERT_TRUE(WaitFor([&] { return Title() == c.title; })) << c.input << ": " << Title();
  }
}

// The exit waits for the browsers still open, but not for one that never goes.
TEST_F(CefBrowserHandlerTest, ExitWaitsForOpenBrowsersWithinABound) {
  CefMgr& mgr = CefMgr::Instance();
  int completed = 0;
  mgr.SetCloseCallback([&] { ++completed; });
  standin::LoopbackServer server(
      [](const standin::RecordedRequest&) { return Html("<html><body>open</body></html>"); });
  ASSERT_TRUE(server.Start());
  browser->LoadUrl(L"", HandlerWide(server.BaseUrl() + "/open"));
  ASSERT_TRUE(LoadedPath(server, "/open"));
  ASSERT_EQ(mgr.OpenBrowserCount(), 1);

  mgr.BeginExit();
  EXPECT_EQ(completed, 0);
  control->CloseBrowser();
  ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
  EXPECT_EQ(mgr.OpenBrowserCount(), 0);

  // Nothing open: at once.
  mgr.BeginExit();
  EXPECT_EQ(completed, 2);

  // A browser that never reports its close holds the exit only for the exit wait.
  mgr.SetExitWait(std::chrono::milliseconds(50));
  mgr.OnBrowserCreated();
  mgr.BeginExit();
  EXPECT_EQ(completed, 2);
  EXPECT_TRUE(WaitFor([&] { return completed == 3; }));
  mgr.OnBrowserClosed();
  mgr.SetExitWait(std::chrono::milliseconds(3000));
  mgr.SetCloseCallback(nullptr);
}

// Qt WebEngine writes a profile's cookies in its own time: asking for a flush says so rather
// than reporting a write that did not happen.
TEST_F(CefBrowserHandlerTest, AFlushThatWritesNothingSaysSo) {
  testing_support::TempFolder cache;
  standin::LoopbackServer server([](const standin::RecordedRequest&) {
    standin::Reply reply = Html("<html><body>cookie</body></html>");
    reply.headers.emplace_back("Set-Cookie", "k=v; Max-Age=3600");
    return reply;
  });
  ASSERT_TRUE(server.Start());
  // The control's next browser keeps its profile in the folder.
  control->CloseBrowser();
  browser->Owner().onLoadEnd = [this](const std::wstring& url, int) { loadEnds.push_back(url); };
  browser->LoadUrl(cache.wstr(), HandlerWide(server.BaseUrl() + "/cookie"));
  ASSERT_TRUE(LoadedPath(server, "/cookie"));
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(cache.path() / "Cookies"); }));
  int done = 0;
  EXPECT_FALSE(control->FlushCookies([&] { ++done; }));
  EXPECT_EQ(done, 0);
}

}  // namespace
