/*
 * Parses JSON text, reads single members with a caller's default, writes values back as one line
 * and picks intact text members out of damaged text. The getters find their member through
 * FindMember and then choose by its kind; a null member counts as present and reads as empty text,
 * zero or false, not as the default. Integers of both widths share ReadNumber, which refuses what
 * the target type can't hold.
 */
#include "base/JsonHelper.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cmath>
#include <limits>
#include <memory>

#include "base/CommonHelper.h"

namespace {

// Checks the kind first because jsoncpp's find raises an error on values such as arrays or
// numbers. The result points into the object and is valid only while that object is unchanged.
const Json::Value* FindMember(const Json::Value& object, const std::string& key) {
  if (!object.isObject()) return nullptr;
  return object.find(key.data(), key.data() + key.size());
}

// 2^63 exactly; every double below it (and at least -2^63) converts to int64 safely.
constexpr double kTwo63 = 9223372036854775808.0;

// The upper bound is exclusive: 2^63 is a valid double but one more than int64 can hold, while
// -2^63 fits. Casting a double outside this range is undefined behaviour.
bool RealFitsInt64(double d) { return std::isfinite(d) && d >= -kTwo63 && d < kTwo63; }

// Leaves `out` untouched when it returns false. Strings end in the default case, so the getters
// handle them before calling this.
template <typename Int>
bool ReadNumber(const Json::Value& m, Int& out) {
  using Limits = std::numeric_limits<Int>;
  switch (m.type()) {
    case Json::nullValue:
      out = 0;
      return true;
    case Json::booleanValue:
      out = m.asBool() ? 1 : 0;
      return true;
    case Json::intValue: {
      const Json::Int64 v = m.asInt64();
      if (v < Limits::min() || v > Limits::max()) return false;
      out = static_cast<Int>(v);
      return true;
    }
    case Json::uintValue: {
      const Json::UInt64 v = m.asUInt64();
      // Compared as unsigned so that a value above the int64 range isn't turned negative first; no
      // lower check is needed.
      if (v > static_cast<Json::UInt64>(Limits::max())) return false;
      out = static_cast<Int>(v);
      return true;
    }
    case Json::realValue: {
      // The fraction is cut off before the range checks: for int32, 2147483647.9 becomes
      // 2147483647 and is accepted, while 2147483648.0 is refused.
      const double t = std::trunc(m.asDouble());
      if (!RealFitsInt64(t)) return false;
      const auto v = static_cast<int64_t>(t);
      if (v < Limits::min() || v > Limits::max()) return false;
      out = static_cast<Int>(v);
      return true;
    }
    default:
      return false;
  }
}

// The end of the JSON string token that opens at `open` (a quote): the index after its
// closing quote, or npos when the text ends or breaks the token first.
std::size_t StringTokenEnd(const std::string& text, std::size_t open) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    // Unsigned, so that UTF-8 bytes from 0x80 up don't count as control characters below.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"') return i + 1;
    if (c < 0x20) return std::string::npos;
    // Skips the escaped character, so \" doesn't end the token. After a backslash at the very end
    // the loop stops and the result is npos.
    if (c == '\\') ++i;
  }
  return std::string::npos;
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  return at;
}

}  // namespace

bool ParseJson(const std::string& text, Json::Value& value) {
  // Setting a reader up costs more than parsing a service's answer; a reader is reusable but
  // not shareable, so each thread keeps one.
  thread_local std::unique_ptr<Json::CharReader> reader;
  try {
    if (!reader) {
      Json::CharReaderBuilder builder;
      // Trailing text and trailing commas are not JSON; the reader's defaults let them through.
      builder["failIfExtra"] = true;
      builder["allowTrailingCommas"] = false;
      reader.reset(builder.newCharReader());
    }
    // Parsed into a local value, so the caller's `value` keeps its content when parsing fails.
    Json::Value parsed;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr)) return false;
    value = std::move(parsed);
    return true;
  } catch (...) {
    // A reader that threw half-way is not trusted with the next text.
    reader.reset();
    return false;
  }
}

std::string JsonGetString(const Json::Value& object, const std::string& key,
                          const std::string& defaultValue) {
  const Json::Value* m = FindMember(object, key);
  if (m == nullptr) return defaultValue;
  switch (m->type()) {
    case Json::intValue:
      return Int64ToString(m->asInt64());
    case Json::uintValue:
      if (m->asUInt64() > static_cast<Json::UInt64>(std::numeric_limits<int64_t>::max()))
        return defaultValue;
      return Int64ToString(static_cast<int64_t>(m->asUInt64()));
    case Json::realValue: {
      const double d = m->asDouble();
      // A whole real reads like an integer: 3.0 gives "3", and 1e20, too large for int64, gives
      // the default. 2.5 goes through asString.
      if (std::isfinite(d) && std::trunc(d) == d) {
        if (!RealFitsInt64(d)) return defaultValue;
        return Int64ToString(static_cast<int64_t>(d));
      }
      return m->asString();
    }
    case Json::nullValue:
      return "";
    case Json::booleanValue:
      return m->asBool() ? "true" : "false";
    case Json::stringValue:
      return m->asString();
    default:
      return defaultValue;
  }
}

int32_t JsonGetInt(const Json::Value& object, const std::string& key, int32_t defaultValue) {
  const Json::Value* m = FindMember(object, key);
  if (m == nullptr) return defaultValue;
  if (m->isString()) return StringToInt(m->asString());
  int32_t v = 0;
  return ReadNumber(*m, v) ? v : defaultValue;
}

int64_t JsonGetInt64(const Json::Value& object, const std::string& key, int64_t defaultValue) {
  const Json::Value* m = FindMember(object, key);
  if (m == nullptr) return defaultValue;
  if (m->isString()) return StringToInt64(m->asString());
  int64_t v = 0;
  return ReadNumber(*m, v) ? v : defaultValue;
}

// Unlike the number getters, this doesn't convert text: a string member "true" gives the default.
bool JsonGetBool(const std::string& key, const Json::Value& object, bool defaultValue) {
  const Json::Value* m = FindMember(object, key);
  if (m == nullptr) return defaultValue;
  switch (m->type()) {
    case Json::nullValue:
      return false;
    case Json::intValue:
      return m->asInt64() != 0;
    case Json::uintValue:
      return m->asUInt64() != 0;
    case Json::realValue:
      return m->asDouble() != 0.0;
    case Json::booleanValue:
      return m->asBool();
    default:
      return defaultValue;
  }
}

std::string JsonToString(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, value);
  // The writer escapes line breaks inside string values, so removing raw ones leaves their content
  // intact.
  std::erase(text, '\n');
  return text;
}

// Scans from quote to quote without regard to braces, so nested members land flat in the result
// and a repeated name keeps its last value. In {"a":{"b":"x"}} the name "a" has no text value; the
// scan resumes at its closing quote, reads up to the quote that opens "b", and then finds "b" :
// "x".
Json::Value SalvageJsonMembers(const std::string& text) {
  Json::Value root(Json::objectValue);
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // Lets the reader decode one quoted token as a whole document, which resolves its escapes and
  // rejects malformed ones.
  const auto token = [&reader, &text](std::size_t begin, std::size_t end, Json::Value& out) {
    return reader->parse(text.data() + begin, text.data() + end, &out, nullptr) && out.isString();
  };
  std::size_t at = text.find('"');
  while (at != std::string::npos) {
    const std::size_t nameEnd = StringTokenEnd(text, at);
    if (nameEnd == std::string::npos) break;
    const std::size_t colon = SkipBlanks(text, nameEnd);
    // With `colon` at the end of the text this starts past it and returns at once; the test below
    // checks `colon` before using either index.
    const std::size_t value = SkipBlanks(text, colon + 1);
    Json::Value name;
    Json::Value member;
    if (colon < text.size() && text[colon] == ':' && value < text.size() && text[value] == '"') {
      const std::size_t valueEnd = StringTokenEnd(text, value);
      // An unfinished value ends the scan; the members found before it are still returned.
      if (valueEnd == std::string::npos) break;
      if (token(at, nameEnd, name) && token(value, valueEnd, member)) {
        root[name.asString()] = member;
      }
      at = text.find('"', valueEnd);
    } else {
      // Not a name: its closing quote may open the next token.
      at = nameEnd - 1;
    }
  }
  return root;
}
