/*
 * Runs the web engine module against a loopback HTTP server and checks cookies, calls from page
 * scripts and downloads. The fixture loads the engine and shows a window; a test creates a view in
 * that window, loads a URL from its server and turns the event loop with WaitFor until the
 * RecordingEvents object holds what it expects. Results are read from two sides: the requests the
 * server recorded and the events the owner was told. The recorder is declared before the view that
 * reports to it, so that it outlives the view. Where a second run of the program is needed, the
 * test program starts itself as a child process.
 */
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "service/LoopbackServer.h"
#include "support/TempFolder.h"
#include "webengine/EngineLoader.h"
#include "webengine/EngineTestSupport.h"

using engine_test::Html;
using engine_test::RecordingEvents;
using engine_test::WaitFor;

namespace {

class WebEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = webengine::LoadEngine(QString(), QString(), nullptr);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use engine without
    // a check of their own. The message names the module path that was tried.
    ASSERT_NE(engine, nullptr) << "module: " << webengine::ModulePath().toStdString();
    window.resize(640, 480);
    window.show();
  }

  // Starts this same program with --load-in-profile, the folder and the URL, and returns its exit
  // code, or -1 if it did not start, crashed or ran longer than 120 seconds. The wait does not
  // turn this thread's event loop, so the server the child loads from must be able to answer
  // without it.
  int RunProfileInChild(const std::string& folder, const std::string& url) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--load-in-profile"), QString::fromStdString(folder),
                 QString::fromStdString(url)});
    if (!child.waitForFinished(120000)) {
      // kill() only asks for the end; the second wait makes sure the child is gone before the
      // QProcess object is destroyed.
      child.kill();
      child.waitForFinished();
      return -1;
    }
    // The exit code means something only after a normal exit, so a crash is turned into -1.
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
  }

  webengine::IEngine* engine = nullptr;
  QWidget window;
};

// A session cookie of a profile kept on disk is still there for the next run of the program.
TEST_F(WebEngineTest, ProfileKeepsItsCookiesAcrossRuns) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    standin::Reply reply = Html("<html><body>ok</body></html>");
    // The cookie has no expiry, which makes it a session cookie. It is handed out for /set alone,
    // so a cookie sent with /get can come only from what the first run left on disk.
    if (request.Path() == "/set")
      reply.headers.emplace_back("Set-Cookie", "qvsession=abc123; Path=/");
    return reply;
  });
  ASSERT_TRUE(server.Start());
  testing_support::TempFolder profile;
  // Both runs use the same folder, one after the other: the first has ended before the second
  // begins.
  ASSERT_EQ(RunProfileInChild(profile.Utf8("profile"), server.BaseUrl() + "/set"), 0);
  ASSERT_EQ(RunProfileInChild(profile.Utf8("profile"), server.BaseUrl() + "/get"), 0);
  // Stays empty if /get was never requested, and then the check below fails as well.
  std::string cookie;
  for (const auto& request : server.Requests()) {
    if (request.Path() == "/get") cookie = request.Header("Cookie");
  }
  EXPECT_NE(cookie.find("qvsession=abc123"), std::string::npos) << "cookie header: " << cookie;

  // The shared profile keeps nothing: a browser without a folder does not send it.
  RecordingEvents events;
  // Empty settings name no profile folder, so this view uses the shared profile. Host and path
  // would match the cookie, so its absence from the request shows that the two profiles are
  // separate.
  auto view = engine->CreateView(&window, {}, &events);
  view->Load(QUrl(QString::fromStdString(server.BaseUrl() + "/shared")));
  ASSERT_TRUE(WaitFor([&] { return !events.loads.empty(); }));
  for (const auto& request : server.Requests()) {
    if (request.Path() == "/shared") {
      EXPECT_EQ(request.Header("Cookie"), "");
    }
  }
}

// The shared in-memory profile is one for the whole run: a browser opened after the last one
// has gone still holds the cookies of the earlier one.
TEST_F(WebEngineTest, SharedProfileOutlivesItsBrowsers) {
  standin::LoopbackServer server([](const standin::RecordedRequest& request) {
    standin::Reply reply = Html("<html><body>ok</body></html>");
    // Its own path, so the cookie reaches no other test of this run.
    if (request.Path() == "/outlives/set")
      reply.headers.emplace_back("Set-Cookie", "qvshared=kept; Path=/outlives");
    return reply;
  });
  ASSERT_TRUE(server.Start());
  // The view and its recorder belong to one round of the loop, so the first browser is gone before
  // the second is created. The cookie can then have survived only in the profile.
  for (const char* path : {"/outlives/set", "/outlives/get"}) {
    RecordingEvents events;
    auto view = engine->CreateView(&window, {}, &events);
    view->Load(QUrl(QString::fromStdString(server.BaseUrl() + path)));
    ASSERT_TRUE(WaitFor([&] { return !events.loads.empty(); })) << path;
  }
  // This starting text tells a request that never came from one that came without a cookie, which
  // would leave an empty string.
  std::string cookie = "(not asked for)";
  for (const auto& request : server.Requests()) {
    if (request.Path() == "/outlives/get") cookie = request.Header("Cookie");
  }
  EXPECT_NE(cookie.find("qvshared=kept"), std::string::npos) << "cookie header: " << cookie;
}

// The page functions are on window before the page's own scripts run, and every call reaches
// the owner in the order made, with the page's address, whenever the page makes it: while it
// loads, after it has loaded, with the console replaced, and in a later page of the browser.
TEST_F(WebEngineTest, BridgeCallsReachTheOwnerWheneverThePageMakesThem) {
  using Call = std::pair<std::string, std::string>;  // name, arguments as JSON
  struct Page {
    std::string html;
    std::vector<Call> calls;
  };
  // The outer JSON list holds the arguments of a call: JsOther(['b']) passes one argument that is
  // itself a list and so gives [["b"]], while JsOpenQQService('a',1) gives ["a",1].
  const std::map<std::string, Page> pages = {
      {"/load",
       {"<script>JsOpenQQService('a',1);JsOther(['b']);JsOpenQQService('c');</script>",
        {{"JsOpenQQService", "[\"a\",1]"},
         {"JsOther", "[[\"b\"]]"},
         {"JsOpenQQService", "[\"c\"]"}}}},
      {"/later",
       {"<script>window.onload=function(){setTimeout(function(){JsOther('late');},50);};"
        "</script>",
        {{"JsOther", "[\"late\"]"}}}},
      {"/quiet",
       {"<script>console.log=function(){};JsOpenQQService('quiet');</script>",
        {{"JsOpenQQService", "[\"quiet\"]"}}}},
      {"/again", {"<script>JsOther('again');</script>", {{"JsOther", "[\"again\"]"}}}},
  };
  standin::LoopbackServer server([&](const standin::RecordedRequest& request) {
    // A path that is not in the table, such as an icon the browser asks for by itself, gets an
    // empty page and so makes no calls.
    const auto it = pages.find(request.Path());
    return Html(it == pages.end() ? "" : it->second.html);
  });
  ASSERT_TRUE(server.Start());
  // Each list is loaded page after page into one new browser.
  const std::vector<std::vector<std::string>> cases = {
      {"/load"}, {"/later"}, {"/quiet"}, {"/load", "/again"}};
  webengine::ViewSettings settings;
  settings.bridgeFunctions = {QStringLiteral("JsOpenQQService"), QStringLiteral("JsOther")};
  for (const auto& paths : cases) {
    SCOPED_TRACE(paths.back());
    RecordingEvents events;
    auto view = engine->CreateView(&window, settings, &events);
    std::vector<Call> expected;
    std::vector<std::string> expectedFrom;
    for (const std::string& path : paths) {
      const std::vector<Call>& calls = pages.at(path).calls;
      // The recorder is not cleared between the pages of a case, so the expected lists grow along
      // with it: for /load and then /again they hold three entries and then four, the first three
      // from /load and the last from /again.
      expected.insert(expected.end(), calls.begin(), calls.end());
      expectedFrom.insert(expectedFrom.end(), calls.size(), path);
      view->Load(QUrl(QString::fromStdString(server.BaseUrl() + path)));
      // Waits for the calls before loading the next page, since /later makes its call 50 ms after
      // loading. A call too many also ends the wait and is caught by the comparison below.
      ASSERT_TRUE(WaitFor([&] { return events.bridgeCalls.size() >= expected.size(); })) << path;
    }
    std::vector<Call> seen;
    std::vector<std::string> seenFrom;
    for (const auto& call : events.bridgeCalls) {
      seen.emplace_back(call.name.toStdString(),
                        QJsonDocument(QJsonArray::fromVariantList(call.args))
                            .toJson(QJsonDocument::Compact)
                            .toStdString());
      seenFrom.push_back(call.frameUrl.path().toStdString());
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seenFrom, expectedFrom);
  }
}

// A download goes where the owner says, whole; one the owner declines leaves nothing behind.
TEST_F(WebEngineTest, DownloadGoesWhereTheOwnerSays) {
  const std::string bytes = standin::PatternBytes(0, 300000);
  standin::LoopbackServer server([&](const standin::RecordedRequest& request) {
    // Paths other than /page are answered as an attachment, so /data.bin and /again.bin both start
    // a download with the same content and the same suggested name.
    if (request.Path() == "/page") return Html("<html><body>page</body></html>");
    standin::Reply reply = standin::Reply::Status(200, bytes);
    reply.headers.emplace_back("Content-Type", "application/octet-stream");
    reply.headers.emplace_back("Content-Disposition", "attachment; filename=\"data.bin\"");
    return reply;
  });
  ASSERT_TRUE(server.Start());
  testing_support::TempFolder target;
  RecordingEvents events;
  QString suggested;
  bool decline = false;
  // decline is captured by reference and read at each request, so setting it later changes the
  // answer. An empty path is how the owner declines.
  events.savePath = [&](const webengine::DownloadInfo& info) {
    suggested = info.suggestedName;
    return decline ? QString() : QString::fromStdString(target.Utf8("saved.bin"));
  };
  auto view = engine->CreateView(&window, {}, &events);
  view->Load(QUrl(QString::fromStdString(server.BaseUrl() + "/page")));
  ASSERT_TRUE(WaitFor([&] { return !events.loads.empty(); }));
  view->Load(QUrl(QString::fromStdString(server.BaseUrl() + "/data.bin")));
  // A download may report several updates, so the wait looks for the finished mark on the latest
  // one.
  ASSERT_TRUE(
      WaitFor([&] { return !events.downloads.empty() && events.downloads.back().finished; }));
  EXPECT_EQ(suggested, QStringLiteral("data.bin"));
  EXPECT_TRUE(events.downloads.back().succeeded);
  EXPECT_EQ(events.downloads.back().path.toStdString(), target.Utf8("saved.bin"));
  QFile saved(QString::fromStdString(target.Utf8("saved.bin")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 300000 bytes on a
  // failure.
  EXPECT_TRUE(saved.readAll().toStdString() == bytes);

  decline = true;
  // Both records are cleared so that what they hold afterwards belongs to the second download
  // alone.
  events.downloads.clear();
  suggested.clear();
  view->Load(QUrl(QString::fromStdString(server.BaseUrl() + "/again.bin")));
  // savePath fills suggested, so a non-empty name shows that the owner was asked and has given its
  // refusal.
  ASSERT_TRUE(WaitFor([&] { return !suggested.isEmpty(); }));
  EXPECT_TRUE(events.downloads.empty());
  // The one entry is saved.bin from the first download; a file left by the declined one would make
  // it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
