/*
 * Checks that progress counts bytes of the finished file, not bytes on the wire. Each case answers
 * the HEAD probe the same way and scripts only the GET: compressed, redirected, or continued from
 * a leftover. The recorder's entries must then rise strictly, never pass the file's size and end
 * exactly on it.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include "net/DownloadTestSupport.h"
#include "net/HttpDownload.h"
#include "net/NetTestSupport.h"
#include "service/LoopbackServer.h"

namespace {

using net_test::ReadBytes;
using net_test::StateRecorder;
using net_test::TempFolder;
using standin::LoopbackServer;
using standin::PatternBytes;
using standin::RecordedRequest;
using standin::Reply;

constexpr std::size_t kProgressFileSize = 400000;

// Gives the zlib format that HTTP calls "deflate". compressBound reserves the worst case,
// compress2 writes the real length back into size, and the string is cut to it. An empty result
// means failure, which the test asserts against before using it.
std::string Deflated(const std::string& bytes) {
  uLongf size = compressBound(bytes.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

constexpr char kProgressTag[] = "\"v1\"";
// 100000 bytes, a quarter of the file, so a resumed transfer still has 300000 to fetch.
constexpr std::size_t kLeftover = kProgressFileSize / 4;

Reply ProgressTagged(Reply reply, const char* tag = kProgressTag) {
  reply.headers.emplace_back("ETag", tag);
  return reply;
}

// The file's size probe answers plainly; the transfer is scripted per case. A case with a
// leftover starts from an interrupted earlier run of the same remote file.
struct ProgressCase {
  const char* name;
  std::function<Reply(const RecordedRequest&)> get;
  bool leftover = false;
};

class HttpDownloadProgressTest : public net_test::HttpTest {};

TEST_F(HttpDownloadProgressTest, ProgressRisesToTheFileSizeWhateverTheReplyLooksLike) {
  const std::string file = PatternBytes(0, kProgressFileSize);
  const std::string deflated = Deflated(file);
  ASSERT_FALSE(deflated.empty());
  // Below 100000 encoded bytes, a count of what came over the wire would stop far short of 400000
  // and fail the final check.
  ASSERT_LT(deflated.size(), kProgressFileSize / 4)
      << "the encoded length must differ from the file's";
  const ProgressCase cases[] = {
      {"compressed",
       [&](const RecordedRequest&) {
         auto reply = Reply::Status(200, deflated);
         reply.headers = {{"Content-Encoding", "deflate"}};
         return reply;
       }},
      {"compressed and chunked",
       [&](const RecordedRequest&) {
         auto reply = Reply::Status(200, deflated);
         reply.headers = {{"Content-Encoding", "deflate"}};
         reply.chunked = true;
         return reply;
       }},
      {"after redirects with bodies of their own",
       [](const RecordedRequest& r) {
         if (r.Path() == "/file") return Reply::Pattern(kProgressFileSize);
         auto reply = Reply::Redirect(r.Path() == "/start" ? 302 : 301,
                                      r.Path() == "/start" ? "/moved" : "/file");
         // 800000 bytes per redirect, twice the file: counting them would push progress past the
         // total.
         reply.body = std::string(kProgressFileSize * 2, 'r');
         return reply;
       }},
      // Counts go on from the leftover's size, never back to the start.
      {"resumed from the leftover",
       [](const RecordedRequest&) {
         auto reply = ProgressTagged(Reply::Pattern(kProgressFileSize));
         reply.honourRange = true;
         return reply;
       },
       true},
      // The server sends the whole file again: counts start over before the first report.
      {"resumed, but the file changed since the probe",
       [](const RecordedRequest&) {
         // The leftover's record says "v1", so this tag makes If-Range fail and the 100000 bytes
         // already there no longer count.
         auto reply = ProgressTagged(Reply::Pattern(kProgressFileSize), "\"v2\"");
         reply.honourRange = true;
         return reply;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const RecordedRequest& r) {
      // The probe gets its answer at /start directly, so only the GET walks through /moved to
      // /file.
      return r.method == "HEAD" ? ProgressTagged(Reply::Pattern(kProgressFileSize)) : c.get(r);
    });
    ASSERT_TRUE(server.Start());
    TempFolder folder;
    if (c.leftover) {
      net_test::WriteBytes(folder.path() / "f_tmp", PatternBytes(0, kLeftover));
      // Same tag as the probe's reply; without this record the leftover would be thrown away and
      // no range asked for.
      net_test::WriteBytes(folder.path() / "f_tmp.validator", kProgressTag);
    }
    StateRecorder recorder;
    HttpDownload download;
    ASSERT_TRUE(download.DownloadFile(&StateRecorder::Callback, server.BaseUrl() + "/start",
                                      (folder.path() / "f").string(), &recorder));
    EXPECT_TRUE(ReadBytes(folder.path() / "f") == file);

    double previous = 0;
    int reports = 0;
    for (const auto& e : recorder.entries) {
      if (e.state != kDownloadProgress) continue;
      ++reports;
      EXPECT_EQ(e.total, kProgressFileSize);
      EXPECT_GT(e.now, previous);
      EXPECT_LE(e.now, kProgressFileSize);
      previous = e.now;
    }
    // Without this, a download that reported nothing would pass the loop above unchecked.
    EXPECT_GT(reports, 0);
    EXPECT_EQ(previous, kProgressFileSize) << "progress ends at the file's size";
    if (c.leftover) {
      const auto requests = server.Requests();
      ASSERT_EQ(requests.size(), 2u);
      // Proves that the transfer really resumed, here with "bytes=100000-"; a full download would
      // satisfy the progress checks just as well.
      EXPECT_EQ(requests[1].Header("Range"), "bytes=" + std::to_string(kLeftover) + "-");
    }
  }
}

}  // namespace
