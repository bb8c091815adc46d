/*
 * Converts the text formats the services exchange: JSON, forms and queries, percent escapes,
 * Base64 and hex digests. A request's query goes from QueryOf to DecodeForm, which splits it and
 * has PercentDecode treat each part; ValueOf then searches the pairs. Malformed text gives an
 * empty or null value or is passed through as it stands.
 */
#include "service/ServiceSupport.h"

#include <json/reader.h>
#include <json/writer.h>
#include <openssl/evp.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace standin {

Json::Value ParseJsonText(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // A failed parse may have filled part of `value`, so a fresh null is returned instead.
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return {};
  return value;
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// An escape needs two hex digits after the percent sign: "%4" at the end and "%zz" are copied
// unchanged.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(uint8_t(text[i + 1])) &&
               std::isxdigit(uint8_t(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its name or value.
// Only the first '=' separates. An empty piece, as in "a=1&&b=2", still gives a pair with an empty
// name and value.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (text.empty()) return pairs;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('&', start);
    const std::string piece = text.substr(start, end == std::string::npos ? end : end - start);
    const std::size_t equals = piece.find('=');
    if (equals == std::string::npos) {
      pairs.emplace_back(PercentDecode(piece), "");
    } else {
      pairs.emplace_back(PercentDecode(piece.substr(0, equals)),
                         PercentDecode(piece.substr(equals + 1)));
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return pairs;
}

std::vector<std::pair<std::string, std::string>> QueryOf(const RecordedRequest& request) {
  const std::size_t mark = request.target.find('?');
  if (mark == std::string::npos) return {};
  return DecodeForm(request.target.substr(mark + 1));
}

std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& name) {
  for (const auto& [key, value] : pairs) {
    if (key == name) return value;
  }
  return {};
}

std::string Base64Decode(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return {};
  std::string out(text.size() / 4 * 3, '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  if (length < 0) return {};
  out.resize(length);
  // EVP_DecodeBlock gives three bytes for every four characters, with zeros for the padding:
  // "QQ==" comes out as 'A' and two zero bytes, which are dropped here.
  if (text.size() >= 1 && text[text.size() - 1] == '=') out.pop_back();
  if (text.size() >= 2 && text[text.size() - 2] == '=') out.pop_back();
  return out;
}

Reply JsonReply(const Json::Value& value, int status) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  Reply reply = Reply::Status(status, Json::writeString(builder, value));
  reply.headers.emplace_back("Content-Type", "application/json");
  return reply;
}

}  // namespace standin
