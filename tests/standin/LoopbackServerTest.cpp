/*
 * Checks the loopback HTTP server over real sockets, comparing answers byte for byte. Each server
 * gets a handler that returns a scripted reply, and must be started before its port is used. A
 * helper sends a raw request and reads until the server closes, so the requests ask for
 * "Connection: close" wherever the reply itself does not end the connection. Other tests cover
 * stopping with a silent client, body limits, finished connections and a port already in use.
 */
#include "service/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using standin::LoopbackServer;
using standin::RecordedRequest;
using standin::Reply;

// Sends raw bytes and reads the whole answer until the server closes.
std::string Exchange(std::uint16_t port, const std::string& request) {
  // A failed connection or a short send leaves the answer empty, the same result as a server that
  // closes without a word.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
          static_cast<ssize_t>(request.size())) {
    char buffer[4096];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  }
  close(fd);
  return answer;
}

TEST(LoopbackServer, RecordsRawHeadersInOrderWithDuplicatesAndDechunksTheBody) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Status(200, "ok"); });
  ASSERT_TRUE(server.Start());
  std::string answer = Exchange(server.Port(),
                                "POST /p?q=1 HTTP/1.1\r\n"
                                "User-Agent:first\r\n"
                                "Host: x\r\n"
                                "user-agent: second\r\n"
                                "Transfer-Encoding: chunked\r\n"
                                "Connection: close\r\n\r\n"
                                "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
  EXPECT_EQ(answer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /p?q=1 HTTP/1.1");
  EXPECT_EQ(requests[0].Path(), "/p");
  // The line is kept as it was sent, without a space after the colon. Looking up by name ignores
  // case and drops the space before the value, so both spellings are found, in order.
  EXPECT_EQ(requests[0].headerLines[0], "User-Agent:first");
  EXPECT_EQ(requests[0].Headers("User-Agent"), (std::vector<std::string>{"first", "second"}));
  // The chunks of 3 and 2 bytes are joined, and their size lines are gone.
  EXPECT_EQ(requests[0].body, "abcde");
}

TEST(LoopbackServer, RangesAndFramingFollowTheScript) {
  const struct {
    const char* name;
    Reply reply;
    std::string range;
    std::string answer;
  } cases[] = {
      {"honoured",
       [] {
         // Ten bytes asked for from offset 4 leave offsets 4 to 9, so 6 bytes are sent.
         auto r = Reply::Status(200, "0123456789");
         r.honourRange = true;
         return r;
       }(),
       "bytes=4-",
       "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 4-9/10\r\n"
       "Content-Length: 6\r\n\r\n456789"},
      {"past the end",
       [] {
         // Four bytes have offsets 0 to 3, so a range from 4 cannot be met and the answer gives
         // only the full size.
         auto r = Reply::Status(200, "0123");
         r.honourRange = true;
         return r;
       }(),
       "bytes=4-",
       "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */4\r\n"
       "Content-Length: 0\r\n\r\n"},
      {"ignored", Reply::Status(200, "0123"), "bytes=2-",
       "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n0123"},
      {"chunked",
       [] {
         auto r = Reply::Status(200, "abc");
         r.chunked = true;
         return r;
       }(),
       "", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n"},
      {"announces more",
       [] {
         auto r = Reply::Status(200, "ab");
         // The header promises 5 bytes but only 2 follow before the close, which lets a client's
         // handling of a short body be tried.
         r.announcedLength = 5;
         return r;
       }(),
       "", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab"},
      {"cut",
       [] {
         auto r = Reply::Status(200, "abcdef");
         // The cut counts from the start of the whole answer, not of the body: "HTTP/1.1 200" is
         // exactly 12 characters.
         r.cutAfter = 12;
         return r;
       }(),
       "", "HTTP/1.1 200"},
      {"closed", Reply::Close(), "", ""},
  };
  for (const auto& c : cases) {
    // Each case gets its own server, since the reply is fixed by the handler.
    LoopbackServer server([&](const RecordedRequest&) { return c.reply; });
    ASSERT_TRUE(server.Start());
    // The blank line that ends the headers is left off here and added when sending, so that a
    // Range header can still be appended.
    std::string request = "GET /f HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (!c.range.empty()) request += "Range: " + c.range + "\r\n";
    EXPECT_EQ(Exchange(server.Port(), request + "\r\n"), c.answer) << c.name;
  }
}

TEST(LoopbackServer, StopEndsConnectionsThatWaitForever) {
  LoopbackServer server([](const RecordedRequest&) { return Reply::Silent(); });
  ASSERT_TRUE(server.Start());
  // The socket is handled by hand because the helper would read until the server closes, and here
  // that happens only through Stop.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server.Port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  std::string request = "GET / HTTP/1.1\r\n\r\n";
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  // Stop must meet a connection whose request has already been received, so the test waits for it
  // to be recorded first.
  ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(60)));
  server.Stop();  // returns only when the silent connection thread has ended
  char c;
  // Zero from recv means the server closed the connection in an orderly way; an error would give
  // -1.
  EXPECT_EQ(recv(fd, &c, 1, 0), 0);
  close(fd);
}

}  // namespace

namespace {

TEST(LoopbackServer, ALongRunningServerRefusesOversizedBodiesAndKeepsNoRecord) {
  LoopbackServer::Options options;
  options.keepRequests = false;
  // A body of 4 bytes passes, while 11 is one over the limit.
  options.maxBodyBytes = 10;
  LoopbackServer server(
      [](const RecordedRequest& request) { return Reply::Status(200, request.body); }, options);
  ASSERT_TRUE(server.Start());
  EXPECT_EQ(Exchange(server.Port(),
                     "POST / HTTP/1.1\r\nContent-Length: 4\r\nConnection: close\r\n\r\nabcd"),
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd");
  // No body is sent at all: the announced length alone brings the 413.
  const std::string refused =
      Exchange(server.Port(), "POST / HTTP/1.1\r\nContent-Length: 11\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(refused.rfind("HTTP/1.1 413 ", 0), 0u) << refused;
  // A chunked body announces no total. The first 8 bytes fit, the second chunk would make 16, and
  // the connection is then closed without an answer.
  const std::string chunked =
      Exchange(server.Port(),
               "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n"
               "Connection: close\r\n\r\n8\r\n12345678\r\n8\r\n12345678\r\n");
  EXPECT_EQ(chunked, "");
  EXPECT_TRUE(server.Requests().empty());
  // Every connection's thread is joined once it ended, not held until Stop.
  for (int i = 0; i < 20; ++i) {
    Exchange(server.Port(), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
  }
  // The three exchanges above and these 20 make 23. The wait is needed because a client can see
  // the end of the answer before the server has finished with the connection.
  EXPECT_TRUE(server.WaitForClosedConnections(23, std::chrono::seconds(60)));
  EXPECT_EQ(server.ConnectionCount(), 23u);
}

TEST(LoopbackServer, AFixedPortInUseIsToldApart) {
  LoopbackServer first([](const RecordedRequest&) { return Reply::Status(200); });
  ASSERT_TRUE(first.Start());
  LoopbackServer::Options options;
  // The first server is still running on this port, so the second cannot bind it. PortWasTaken
  // then separates this cause from other failures to start.
  options.port = first.Port();
  LoopbackServer second([](const RecordedRequest&) { return Reply::Status(200); }, options);
  EXPECT_FALSE(second.Start());
  EXPECT_TRUE(second.PortWasTaken());
}

}  // namespace
