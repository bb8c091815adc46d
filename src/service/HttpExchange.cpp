/*
 * Looks up headers in a recorded request, builds scripted replies and generates the pattern body.
 * Header and Headers both match lines through SplitHeaderLine, so they agree on names and blanks.
 * The Reply factories change just the fields that differ from the defaults. The pattern functions
 * read one shared table, so a byte depends on its offset alone and a range can be produced in
 * separate pieces.
 */
#include "service/HttpExchange.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace standin {
namespace {

bool SplitHeaderLine(const std::string& line, std::string_view name, std::string& value) {
  auto colon = line.find(':');
  // The colon must sit right at name.size(), so a longer or shorter header name fails before the
  // comparison, and `name` needs no terminating zero.
  if (colon == std::string::npos || colon != name.size() ||
      strncasecmp(line.data(), name.data(), name.size()) != 0) {
    return false;
  }
  auto start = line.find_first_not_of(" \t", colon + 1);
  value = start == std::string::npos ? std::string() : line.substr(start);
  return true;
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  std::string value;
  for (const auto& line : headerLines) {
    if (SplitHeaderLine(line, name, value)) return value;
  }
  return {};
}

std::vector<std::string> RecordedRequest::Headers(std::string_view name) const {
  std::vector<std::string> values;
  std::string value;
  for (const auto& line : headerLines) {
    if (SplitHeaderLine(line, name, value)) values.push_back(value);
  }
  return values;
}

std::string RecordedRequest::Path() const { return target.substr(0, target.find('?')); }

Reply Reply::Status(int status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::Pattern(std::uint64_t size) {
  Reply r;
  r.patternSize = size;
  return r;
}

Reply Reply::Redirect(int status, std::string location) {
  Reply r;
  r.status = status;
  r.headers.emplace_back("Location", std::move(location));
  return r;
}

Reply Reply::Close() {
  Reply r;
  r.kind = Kind::CloseWithoutReply;
  return r;
}

Reply Reply::Silent() {
  Reply r;
  r.kind = Kind::NeverAnswer;
  return r;
}

namespace {

// 251 * 256 bytes: the pattern repeats with this period, which no power-of-two block size
// divides.
constexpr std::size_t kPatternPeriod = 251 * 256;

// Offset 250 gives 250 ^ 0 = 250, offset 251 gives 0 ^ 1 = 1. Built once on first use;
// initialising a local static is thread-safe.
const std::string& PatternTable() {
  static const std::string table = [] {
    std::string t(kPatternPeriod, '\0');
    for (std::size_t i = 0; i < kPatternPeriod; ++i)
      t[i] = static_cast<char>((i % 251) ^ (i / 251));
    return t;
  }();
  return table;
}

}  // namespace

unsigned char PatternByte(std::uint64_t offset) {
  return static_cast<unsigned char>(PatternTable()[offset % kPatternPeriod]);
}

void FillPattern(std::uint64_t offset, char* out, std::size_t count) {
  const std::string& table = PatternTable();
  while (count > 0) {
    std::size_t at = offset % kPatternPeriod;
    // Stops at the end of the table: 10 bytes from offset 64250 are copied as 6, then 4 from the
    // table's start.
    std::size_t n = std::min(count, kPatternPeriod - at);
    std::memcpy(out, table.data() + at, n);
    out += n;
    offset += n;
    count -= n;
  }
}

std::string PatternBytes(std::uint64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  FillPattern(offset, bytes.data(), count);
  return bytes;
}

}  // namespace standin
