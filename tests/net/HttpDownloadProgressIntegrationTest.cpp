#include <zlib.h>

#include <gtest/gtest.h>

#include "net/DownloadTestSupport.h"
#include "net/HttpDownload.h"
#include "net/NetTestSupport.h"
#include "standin/LoopbackServer.h"

namespace {

using net_test::ReadBytes;
using net_test::StateRecorder;
using net_test::TempFolder;
using standin::LoopbackServer;
using standin::PatternBytes;
using standin::RecordedRequest;
using standin::Reply;

constexpr std::size_t kSize = 400000;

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

// The file's size probe answers plainly; the transfer is scripted per case.
struct ProgressCase {
  const char* name;
  std::function<Reply(const RecordedRequest&)> get;
};

class HttpDownloadProgressTest : public net_test::HttpTest {};

TEST_F(HttpDownloadProgressTest, ProgressRisesToTheFileSizeWhateverTheReplyLooksLike) {
  const std::string file = PatternBytes(0, kSize);
  const std::string deflated = Deflated(file);
  ASSERT_FALSE(deflated.empty());
  ASSERT_LT(deflated.size(), kSize / 4) << "the encoded length must differ from the file's";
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
         if (r.Path() == "/file") return Reply::Pattern(kSize);
         auto reply = Reply::Redirect(r.Path() == "/start" ? 302 : 301,
                                      r.Path() == "/start" ? "/moved" : "/file");
         reply.body = std::string(kSize * 2, 'r');
         return reply;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server([&](const RecordedRequest& r) {
      return r.method == "HEAD" ? Reply::Pattern(kSize) : c.get(r);
    });
    ASSERT_TRUE(server.Start());
    TempFolder folder;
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
      EXPECT_EQ(e.total, kSize);
      EXPECT_GT(e.now, previous);
      EXPECT_LE(e.now, kSize);
      previous = e.now;
    }
    EXPECT_GT(reports, 0);
    EXPECT_EQ(previous, kSize) << "progress ends at the file's size";
  }
}

}  // namespace
