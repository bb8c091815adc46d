#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The two halves of one exchange with the loopback server: what a client sent, exactly as it
// came over the wire, and the script of what the server answers.
namespace standin {

struct RecordedRequest {
  std::size_t index = 0;       // order of arrival over the whole server, from 0
  std::size_t connection = 0;  // accepted connection it came on, from 0
  std::string requestLine;     // "GET /path HTTP/1.1"
  std::string method;
  std::string target;                    // path and query as sent
  std::vector<std::string> headerLines;  // "Name: value" as sent, in order, duplicates kept
  std::string body;                      // de-chunked when the client sent chunks

  // Value of the first header line with this name (case-insensitive), blanks after the colon
  // dropped; empty when there is none.
  std::string Header(std::string_view name) const;
  std::vector<std::string> Headers(std::string_view name) const;
  std::string Path() const;  // target without the query
};

// One answer. The defaults give "200 OK" with a Content-Length and an empty body.
struct Reply {
  enum class Kind {
    Respond,
    CloseWithoutReply,  // read the request, then close: the client sees an empty reply
    NeverAnswer,        // read the request, then hold the connection until the client leaves
  };
  Kind kind = Kind::Respond;
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  // A generated body of this many bytes (see PatternBytes) streamed in small blocks instead of
  // `body`, so a huge file never sits in memory.
  std::optional<std::uint64_t> patternSize;
  bool chunked = false;
  bool closeDelimited = false;                   // neither length nor chunks: the close ends it
  std::optional<std::uint64_t> announcedLength;  // Content-Length sent instead of the true one
  // Answer "Range: bytes=a-" with 206 or 416 (GET and HEAD), unless an If-Range matches
  // neither the ETag nor the Last-Modified among `headers`.
  bool honourRange = false;
  std::chrono::milliseconds delay{0};  // wait before the status line
  // Close after this many bytes of the whole answer (status line and headers included).
  std::optional<std::uint64_t> cutAfter;
  // Close the connection after this complete answer, as a server ends an idle kept-alive
  // connection: without a "Connection: close" warning.
  bool closeAfterReply = false;
  // Stop after this many body bytes and hold the connection until the client leaves.
  std::optional<std::uint64_t> holdAfterBody;

  static Reply Status(int status, std::string body = {});
  static Reply Pattern(std::uint64_t size);
  static Reply Redirect(int status, std::string location);
  static Reply Close();
  static Reply Silent();
};

// The generated body: byte i of every pattern body. Its period is not a power of two, so a
// block written at the wrong offset shows.
unsigned char PatternByte(std::uint64_t offset);
std::string PatternBytes(std::uint64_t offset, std::size_t count);
void FillPattern(std::uint64_t offset, char* out, std::size_t count);

}  // namespace standin
