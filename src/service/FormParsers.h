#pragma once

#include <string>
#include <utility>
#include <vector>

#include "service/HttpExchange.h"

// Bodies split the way a test wants to check them: in the order sent, nothing decoded.
namespace standin {

struct MultipartPart {
  std::vector<std::string> headerLines;  // as sent, in order
  std::string name;                      // from Content-Disposition
  std::string fileName;                  // from Content-Disposition; empty for a text part
  std::string contentType;               // empty when the part carries none
  std::string data;
};

// The parts of a multipart/form-data body in order; empty when the Content-Type names no
// boundary or the body does not follow it.
std::vector<MultipartPart> SplitMultipart(const RecordedRequest& request);

// "a=1&b=x+y" -> {("a","1"), ("b","x+y")}: split at "&" and the first "=", never decoded.
std::vector<std::pair<std::string, std::string>> SplitUrlEncoded(const std::string& body);

}  // namespace standin
