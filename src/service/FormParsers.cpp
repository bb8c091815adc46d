/*
 * Splits recorded form bodies into parts or name/value pairs, leaving the bytes as they were sent.
 * The multipart path takes the boundary from the request's Content-Type, then walks the body from
 * delimiter to delimiter. Malformed multipart input gives an empty list, not the parts read so
 * far.
 */
#include "service/FormParsers.h"

#include <strings.h>

namespace standin {
namespace {

// The value of `key="..."` (or unquoted) inside a header value such as Content-Disposition.
std::string Parameter(const std::string& value, const std::string& key) {
  std::size_t pos = 0;
  while ((pos = value.find(key + "=", pos)) != std::string::npos) {
    // With key "name", the match inside `filename="a"` follows an "e" and is skipped, so a file
    // name is not taken for the field name.
    bool atStart = pos == 0 || value[pos - 1] == ';' || value[pos - 1] == ' ';
    pos += key.size() + 1;
    if (!atStart) continue;
    if (pos < value.size() && value[pos] == '"') {
      std::size_t end = value.find('"', pos + 1);
      return value.substr(pos + 1, end - pos - 1);
    }
    // Without a ';' the count wraps to a huge number, which substr cuts at the end of the value.
    return value.substr(pos, value.find(';', pos) - pos);
  }
  return {};
}

}  // namespace

std::vector<MultipartPart> SplitMultipart(const RecordedRequest& request) {
  std::string boundary = Parameter(request.Header("Content-Type"), "boundary");
  if (boundary.empty()) return {};
  const std::string delimiter = "--" + boundary;
  const std::string& body = request.body;
  if (body.compare(0, delimiter.size(), delimiter) != 0) return {};

  std::vector<MultipartPart> parts;
  std::size_t pos = delimiter.size();
  // Each part: CRLF, header lines, a blank line, data, then CRLF + delimiter.
  while (body.compare(pos, 2, "--") != 0) {
    if (body.compare(pos, 2, "\r\n") != 0) return {};
    pos += 2;
    std::size_t headEnd = body.find("\r\n\r\n", pos);
    std::size_t dataEnd = body.find("\r\n" + delimiter, headEnd);
    if (headEnd == std::string::npos || dataEnd == std::string::npos) return {};
    MultipartPart part;
    // Borrowed for its case-insensitive header lookup; only headerLines is filled.
    RecordedRequest head;
    for (std::size_t line = pos; line < headEnd + 2;) {
      std::size_t next = body.find("\r\n", line);
      head.headerLines.push_back(body.substr(line, next - line));
      line = next + 2;
    }
    std::string disposition = head.Header("Content-Disposition");
    part.headerLines = head.headerLines;
    part.name = Parameter(disposition, "name");
    part.fileName = Parameter(disposition, "filename");
    part.contentType = head.Header("Content-Type");
    part.data = body.substr(headEnd + 4, dataEnd - headEnd - 4);
    parts.push_back(std::move(part));
    // Lands just past the delimiter, where "--" ends the loop and CRLF opens the next part.
    pos = dataEnd + 2 + delimiter.size();
  }
  return parts;
}

std::vector<std::pair<std::string, std::string>> SplitUrlEncoded(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (body.empty()) return fields;
  std::size_t pos = 0;
  for (;;) {
    std::size_t end = body.find('&', pos);
    std::string field = body.substr(pos, end - pos);
    std::size_t eq = field.find('=');
    // A field without "=" keeps its name and gets an empty value; "a=1&" also yields a last pair
    // of two empty strings.
    if (eq == std::string::npos) {
      fields.emplace_back(field, std::string());
    } else {
      fields.emplace_back(field.substr(0, eq), field.substr(eq + 1));
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return fields;
}

}  // namespace standin
