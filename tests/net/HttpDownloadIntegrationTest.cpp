/*
 * Runs HttpDownload against a scripted loopback server and checks the outcome from all sides:
 * return value, last result, target bytes, leftover files, reported states and the requests the
 * server saw. A download first sends a HEAD to learn size and validator, then a GET into a
 * temporary file beside the target, which takes the target's name only when complete. A leftover
 * temporary file is continued with Range and If-Range if its record matches the probe. Most
 * scenarios are rows of one table; the remaining tests cover progress, stalls, throwing callbacks
 * and kept headers.
 */
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "net/DownloadTestSupport.h"
#include "net/HttpDownload.h"
#include "net/HttpGlobal.h"
#include "net/NetTestSupport.h"
#include "service/LoopbackServer.h"

namespace {

using net_test::HttpTest;
using net_test::LogCapture;
using net_test::ReadBytes;
using net_test::StateRecorder;
using net_test::TempFilesIn;
using net_test::TempFolder;
using net_test::WriteBytes;
using standin::LoopbackServer;
using standin::PatternBytes;
using standin::RecordedRequest;
using standin::Reply;

constexpr std::uint64_t kSize = 300000;
// The quotes belong to the value, as an ETag is sent with them. Replies and leftover records share
// this tag by default, which is what makes a leftover resumable.
constexpr char kTag[] = "\"v1\"";

// Lets the server answer a range request with the part asked for; without this it sends the whole
// file with status 200.
Reply Honouring(Reply reply) {
  reply.honourRange = true;
  return reply;
}

Reply Chunked(Reply reply) {
  reply.chunked = true;
  return reply;
}

// The remote file's validator, unless the script gave the reply its own.
Reply Tagged(Reply reply) {
  for (const auto& header : reply.headers) {
    if (header.first == "ETag") return reply;
  }
  reply.headers.emplace_back("ETag", kTag);
  return reply;
}

class HttpDownloadTest : public HttpTest {
 protected:
  std::filesystem::path Target() const { return _folder.path() / "file.bin"; }
  TempFolder _folder;
};

TEST_F(HttpDownloadTest, CompleteTransferReportsProgressAndLeavesOnlyTheTarget) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Pattern(kSize); });
  ASSERT_TRUE(server.Start());
  StateRecorder recorder;
  HttpDownload download;
  ASSERT_TRUE(download.DownloadFile(&StateRecorder::Callback, server.BaseUrl() + "/f",
                                    Target().string(), &recorder));
  EXPECT_EQ(download.LastResult(), 200);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both 300000-byte strings.
  EXPECT_TRUE(ReadBytes(Target()) == PatternBytes(0, kSize));
  EXPECT_TRUE(TempFilesIn(_folder.path()).empty());

  EXPECT_EQ(recorder.States(),
            (std::vector<int>{kDownloadStart, kDownloadProgress, kDownloadComplete}));
  // Starting at 0 with a strict comparison also rules out a first report of zero bytes.
  double previous = 0;
  for (const auto& e : recorder.entries) {
    if (e.state != kDownloadProgress) continue;
    EXPECT_EQ(e.total, kSize);
    EXPECT_GT(e.now, previous);  // never the same count twice in a row
    previous = e.now;
  }
  auto sent = server.Requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "HEAD");
  EXPECT_EQ(sent[1].method, "GET");
  // With no leftover there is nothing to continue, so the GET must ask for the whole file, and it
  // must not wait for a "100 Continue".
  EXPECT_TRUE(sent[1].Headers("Expect").empty());
  EXPECT_TRUE(sent[1].Headers("Range").empty());
  EXPECT_EQ(sent[0].Header("User-Agent"), kDefaultUserAgent);
  EXPECT_EQ(sent[1].Header("User-Agent"), kDefaultUserAgent);
  EXPECT_EQ(server.ConnectionCount(), 1u) << "the transfer goes over the probe's connection";
}

TEST_F(HttpDownloadTest, UnknownLengthSetsNoLimitAndReportsNoProgress) {
  LoopbackServer server([](const RecordedRequest&) {
    auto reply = Reply::Pattern(kSize);
    // A chunked reply carries no Content-Length, so the probe learns no size and there is no total
    // to report progress against.
    reply.chunked = true;
    return reply;
  });
  ASSERT_TRUE(server.Start());
  StateRecorder recorder;
  HttpDownload download;
  ASSERT_TRUE(download.DownloadFile(&StateRecorder::Callback, server.BaseUrl() + "/f",
                                    Target().string(), &recorder));
  EXPECT_TRUE(ReadBytes(Target()) == PatternBytes(0, kSize));
  EXPECT_EQ(recorder.States(), (std::vector<int>{kDownloadStart, kDownloadComplete}));
}

// One download against a scripted server, with an optional leftover temporary file and an old
// target that only a complete transfer may replace.
struct DownloadCase {
  const char* name;
  std::function<Reply(const RecordedRequest&)> handler;  // null: nothing listens
  std::optional<std::string> leftover;                   // bytes of target + "_tmp"
  bool succeeds;
  // An HTTP status, or kHttpOtherError when the transfer itself broke. A status of 200 or 206 can
  // still go with a failed download, namely when the bytes do not add up to the probed size.
  int result;
  std::string expectedRange;  // Range header of the GET; empty: none
  bool https = false;
  std::string leftoverRecord = kTag;  // the validator kept beside the leftover; empty: none
};

// Scripts the probe and the transfer apart, for cases where the server's two answers disagree.
Reply ForGet(const RecordedRequest& r, Reply head, Reply get) {
  return r.method == "HEAD" ? head : get;
}

TEST_F(HttpDownloadTest, EveryCaseEndsWithItsResultAndNoHalfFile) {
  // 300100 bytes, 100 more than the remote file, so it can never be the beginning of it.
  const std::string junk(kSize + 100, 'j');
  const DownloadCase cases[] = {
      {"not found", [](auto&) { return Reply::Status(404, "missing"); }, {}, false, 404, ""},
      {"refused", nullptr, {}, false, kHttpOtherError, ""},
      {"self-signed https server",
       [](auto&) { return Reply::Pattern(kSize); },
       {},
       false,
       kHttpOtherError,
       "",
       true},
      {"more bytes than the size probe announced",
       [](auto& r) { return ForGet(r, Reply::Pattern(10), Reply::Pattern(kSize)); },
       {},
       false,
       kHttpOtherError,
       ""},
      {"body shorter than its length",
       [](auto& r) {
         // Announces 300000 bytes but sends 150000, so the shortfall shows against the reply's own
         // length.
         auto get = Reply::Pattern(kSize / 2);
         get.announcedLength = kSize;
         return ForGet(r, Reply::Pattern(kSize), get);
       },
       {},
       false,
       kHttpOtherError,
       ""},
      {"reply cut in the middle",
       [](auto&) {
         auto r = Reply::Pattern(kSize);
         r.cutAfter = kSize / 3;
         return r;
       },
       {},
       false,
       kHttpOtherError,
       ""},
      {"redirect loop",
       [](auto&) { return Reply::Redirect(302, "/f"); },
       {},
       false,
       kHttpOtherError,
       ""},
      {"resume: 206 from the offset", [](auto&) { return Honouring(Reply::Pattern(kSize)); },
       PatternBytes(0, 1000), true, 206, "bytes=1000-"},
      {"resume: 200 with the whole file", [](auto&) { return Reply::Pattern(kSize); },
       PatternBytes(0, 1000), true, 200, "bytes=1000-"},
      {"resume: 206 from another offset",
       [](auto& r) {
         // The body has 299000 bytes, exactly what is missing after the leftover's 1000, but it
         // starts at 0. Appended, it would give a file of the right size with wrong content, so
         // only the Content-Range can reveal it.
         auto get = Reply::Status(206, PatternBytes(0, kSize - 1000));
         get.headers = {{"Content-Range",
                         "bytes 0-" + std::to_string(kSize - 1001) + "/" + std::to_string(kSize)}};
         return ForGet(r, Reply::Pattern(kSize), get);
       },
       PatternBytes(0, 1000), false, kHttpOtherError, "bytes=1000-"},
      // The right start, but the slice ends before the file does: never a complete target.
      {"resume: 206 that stops short of the end",
       [](auto& r) {
         // Joins the leftover correctly but ends at byte 2000 of 300000. The reply is valid in
         // itself, hence the result 206 with a failed download.
         auto get = Reply::Status(206, PatternBytes(1000, 1000));
         get.headers = {{"Content-Range", "bytes 1000-1999/" + std::to_string(kSize)}};
         return ForGet(r, Reply::Pattern(kSize), get);
       },
       PatternBytes(0, 1000), false, 206, "bytes=1000-"},
      {"leftover larger than the remote file",
       [](auto&) { return Honouring(Reply::Pattern(kSize)); }, junk, true, 200, ""},
      {"close-delimited body shorter than the probe's size",
       [](auto& r) {
         // The end of the connection marks the end of this body, so 150000 bytes look like a whole
         // reply; only the probe's 300000 shows that half is missing.
         auto get = Reply::Pattern(kSize / 2);
         get.closeDelimited = true;
         return ForGet(r, Reply::Pattern(kSize), get);
       },
       {},
       false,
       200,
       ""},
      {"chunked body shorter than the probe's size",
       [](auto& r) { return ForGet(r, Reply::Pattern(kSize), Chunked(Reply::Pattern(kSize / 2))); },
       {},
       false,
       200,
       ""},
      {"chunked body of the probe's size",
       [](auto&) { return Chunked(Reply::Pattern(kSize)); },
       {},
       true,
       200,
       ""},
      {"resume: leftover of another version of the file",
       [](auto&) { return Honouring(Reply::Pattern(kSize)); }, PatternBytes(0, 1000), true, 200, "",
       false, "\"v0\""},
      {"resume: leftover without a record of its version",
       [](auto&) { return Honouring(Reply::Pattern(kSize)); }, PatternBytes(0, 1000), true, 200, "",
       false, ""},
      {"resume: the file changed between the probe and the transfer",
       [](auto& r) {
         // The probe still gives "v1", so a range is asked for, but If-Range no longer matches
         // "v2" and the whole file comes with 200. The 1000 'x' bytes of the leftover must not
         // survive in the target.
         auto get = Honouring(Reply::Pattern(kSize));
         get.headers = {{"ETag", "\"v2\""}};
         return ForGet(r, Reply::Pattern(kSize), get);
       },
       std::string(1000, 'x'), true, 200, "bytes=1000-"},
      {"leftover of unknown remote length: 416",
       [](auto& r) {
         // Hides the size from the probe, so the oversized leftover cannot be ruled out
         // beforehand. The range then starts at 300100, past the end of the file, and the server
         // answers 416.
         auto head = Reply::Pattern(kSize);
         head.chunked = true;
         return ForGet(r, head, Honouring(Reply::Pattern(kSize)));
       },
       junk, false, 416, "bytes=" + std::to_string(junk.size()) + "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    auto target = folder.path() / "file.bin";
    // An earlier target is present in each case, so a failure can be seen to leave it alone.
    WriteBytes(target, "old");
    if (c.leftover) WriteBytes(target.string() + "_tmp", *c.leftover);
    if (c.leftover && !c.leftoverRecord.empty()) {
      WriteBytes(target.string() + "_tmp.validator", c.leftoverRecord);
    }
    std::unique_ptr<LoopbackServer> server;
    // Used as it is only by the case without a handler: nothing listens on this port, so the
    // connection is refused.
    std::string url = "http://127.0.0.1:" + std::to_string(standin::UnusedLoopbackPort());
    if (c.handler) {
      server = std::make_unique<LoopbackServer>(
          [&c](const RecordedRequest& r) { return Tagged(c.handler(r)); },
          LoopbackServer::Options{c.https});
      ASSERT_TRUE(server->Start());
      url = server->BaseUrl();
    }
    LogCapture log;
    StateRecorder recorder;
    HttpDownload download;
    EXPECT_EQ(
        download.DownloadFile(&StateRecorder::Callback, url + "/f", target.string(), &recorder),
        c.succeeds);
    EXPECT_EQ(download.LastResult(), c.result);
    // A broken transfer is logged exactly once, while a plain HTTP status such as 404 or 416
    // writes no such line.
    EXPECT_EQ(log.Count(L"HttpDownload DoRequest Fail:"), c.result == kHttpOtherError ? 1 : 0);
    if (c.succeeds) {
      EXPECT_TRUE(ReadBytes(target) == PatternBytes(0, kSize));
    } else {
      EXPECT_EQ(ReadBytes(target), "old");
    }
    // Holds after failures too: neither the temporary file nor its validator record may stay.
    EXPECT_TRUE(TempFilesIn(folder.path()).empty());
    auto states = recorder.States();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states.front(), kDownloadStart);
    EXPECT_EQ(states.back(), c.succeeds ? kDownloadComplete : kDownloadFailed);
    if (server && server->RequestCount() >= 2) {
      // Range and If-Range go together. A range without the validator could join parts of two
      // versions of the file.
      EXPECT_EQ(server->Requests()[1].Header("Range"), c.expectedRange);
      EXPECT_EQ(server->Requests()[1].Header("If-Range"), c.expectedRange.empty() ? "" : kTag);
    }
  }
}

TEST_F(HttpDownloadTest, StalledServerEndsTheTransferWithoutAnyTimeOutSet) {
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"accepts and never answers", Reply::Silent()},
      {"stops in the middle of the body",
       [] {
         auto r = Reply::Pattern(kSize);
         // Sends 150000 bytes and then keeps the connection open, so neither an error nor an end
         // of the body ever arrives.
         r.holdAfterBody = kSize / 2;
         return r;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    LoopbackServer server([&](const RecordedRequest&) { return c.reply; });
    ASSERT_TRUE(server.Start());
    HttpDownload download;
    // The only limit set here; shortened so that the test does not sit through the default.
    download.stallTimeout = 1;
    EXPECT_FALSE(download.DownloadFile(nullptr, server.BaseUrl() + "/f",
                                       (folder.path() / "f").string(), nullptr));
    EXPECT_EQ(download.LastResult(), kHttpOtherError);
    EXPECT_TRUE(TempFilesIn(folder.path()).empty());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "f"));
  }
}

TEST_F(HttpDownloadTest, ProgressCallbackThatThrowsDoesNotStopTheDownload) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Pattern(kSize); });
  ASSERT_TRUE(server.Start());
  HttpDownload download;
  auto throwing = [](int state, double, double, void*) {
    // Throws only for progress, so the start and completion reports return normally.
    if (state == kDownloadProgress) throw std::runtime_error("display gone");
  };
  EXPECT_TRUE(download.DownloadFile(throwing, server.BaseUrl() + "/f", Target().string(), nullptr));
  EXPECT_TRUE(ReadBytes(Target()) == PatternBytes(0, kSize));
}

TEST_F(HttpDownloadTest, HeaderLinesOfTheTransferAreKept) {
  LoopbackServer server([](const RecordedRequest&) {
    auto reply = Reply::Pattern(10);
    reply.headers = {{"Content-Type", "image/png"}};
    return reply;
  });
  ASSERT_TRUE(server.Start());
  HttpDownload download;
  ASSERT_TRUE(download.DownloadFile(nullptr, server.BaseUrl() + "/f", Target().string(), nullptr));
  std::vector<std::string> lines;
  download.GetResponseHeaders(lines);
  // The match is on the whole line, so the kept lines must come without their CR LF ending.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Content-Type: image/png"), lines.end());
}

}  // namespace
