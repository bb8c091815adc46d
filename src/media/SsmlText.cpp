/*
 * Escapes, unescapes, measures and checks the text that goes into and comes out of speech
 * documents. IsWellFormedXml first tests the bytes, then lets XmlChecker walk the document once
 * from front to back. The checker's methods share one position and a stack of open element names;
 * the first one that fails ends the whole check, so no method restores the position.
 */
#include "media/SsmlText.h"

#include "base/CommonHelper.h"
#include "platform/Unicode.h"

#include <set>
#include <string_view>
#include <vector>

namespace {

// Each source character is looked at once, so the '&' of an entity written here is not escaped
// again. Text that already holds entities is escaped a second time: "&lt;" becomes "&amp;lt;".
std::string Escape(const std::string& text, bool attribute) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        if (attribute) {
          out += "&apos;";
        } else {
          out += c;
        }
        break;
      case '"':
        if (attribute) {
          out += "&quot;";
        } else {
          out += c;
        }
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and are accepted without decoding them;
// the caller has already validated the encoding.
bool IsNameStart(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Walks one document; every Read* function leaves `at` after what it read, or fails.
class XmlChecker {
 public:
  // Only a view is kept, here and in the stack of names, so the document must outlive the checker.
  explicit XmlChecker(std::string_view text) : _text(text) {}

  bool Check() {
    bool seenRoot = false;
    while (_at < _text.size()) {
      if (_text[_at] != '<') {
        // Outside the root only blanks may stand.
        if (!IsBlank(_text[_at]) && _open.empty()) return false;
        if (!ReadCharData()) return false;
        continue;
      }
      if (Starts("<!--")) {
        if (!Skip("-->")) return false;
      } else if (Starts("<?")) {
        if (!Skip("?>")) return false;
      } else if (Starts("<![CDATA[")) {
        if (_open.empty() || !Skip("]]>")) return false;
      } else if (Starts("</")) {
        if (!ReadEndTag()) return false;
      } else {
        // With nothing open and a root already seen, this would be a second root, as in
        // "<a/><b/>". A "<!DOCTYPE" also lands in this branch and fails, because '!' cannot start
        // a name.
        if (_open.empty() && seenRoot) return false;
        seenRoot = true;
        if (!ReadStartTag()) return false;
      }
    }
    // An empty document has no root, and "<a>" leaves a name on the stack; both fail here.
    return seenRoot && _open.empty();
  }

 private:
  // Near the end of the text substr returns fewer characters, so a longer prefix simply does not
  // match.
  bool Starts(std::string_view prefix) const { return _text.substr(_at, prefix.size()) == prefix; }

  bool Skip(std::string_view end) {
    const std::size_t found = _text.find(end, _at);
    if (found == std::string_view::npos) return false;
    _at = found + end.size();
    return true;
  }

  bool ReadName(std::string_view& name) {
    const std::size_t start = _at;
    if (_at >= _text.size() || !IsNameStart(static_cast<unsigned char>(_text[_at]))) return false;
    while (_at < _text.size() && IsNameChar(static_cast<unsigned char>(_text[_at]))) ++_at;
    name = _text.substr(start, _at - start);
    return true;
  }

  void SkipBlanks() {
    while (_at < _text.size() && IsBlank(_text[_at])) ++_at;
  }

  // Expects the position on the '&' and leaves it after the ';'.
  bool ReadReference() {
    const std::size_t semicolon = _text.find(';', _at);
    if (semicolon == std::string_view::npos) return false;
    const std::string_view name = _text.substr(_at + 1, semicolon - _at - 1);
    _at = semicolon + 1;
    if (name == "amp" || name == "lt" || name == "gt" || name == "apos" || name == "quot") {
      return true;
    }
    if (name.size() < 2 || name[0] != '#') return false;
    // Only a small 'x' marks hexadecimal; in "&#X41;" the 'X' is taken for a digit and refused.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep the number within 32 bits, so the sum below cannot wrap round to
    // an allowed code.
    if (digits.empty() || digits.size() > 8) return false;
    unsigned long code = 0;
    for (const char c : digits) {
      int value = -1;
      if (c >= '0' && c <= '9') value = c - '0';
      if (hex && c >= 'a' && c <= 'f') value = c - 'a' + 10;
      if (hex && c >= 'A' && c <= 'F') value = c - 'A' + 10;
      if (value < 0) return false;
      // For "&#x41;" the digits 4 and 1 give 4 × 16 + 1 = 65.
      code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
    }
    // The characters XML 1.0 allows: a reference to 0 or to a surrogate such as "&#xD800;" is
    // refused, however well it is written.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
  }

  bool ReadCharData() {
    while (_at < _text.size() && _text[_at] != '<') {
      if (_text[_at] == '&') {
        if (!ReadReference()) return false;
      } else {
        // XML forbids this sequence in plain text, as it is the end mark of a CDATA section.
        if (Starts("]]>")) return false;
        ++_at;
      }
    }
    return true;
  }

  bool ReadStartTag() {
    ++_at;
    std::string_view name;
    if (!ReadName(name)) return false;
    std::set<std::string_view> attributes;
    while (true) {
      const std::size_t before = _at;
      SkipBlanks();
      if (_at >= _text.size()) return false;
      if (Starts("/>")) {
        _at += 2;
        // A self-closed element has no end tag to come, so its name is not put on the stack.
        return true;
      }
      if (_text[_at] == '>') {
        ++_at;
        _open.push_back(name);
        return true;
      }
      // Attributes are separated from the name and from each other by blanks.
      if (_at == before) return false;
      std::string_view attribute;
      // The insert fails for a name this tag already has, which refuses duplicates.
      if (!ReadName(attribute) || !attributes.insert(attribute).second) return false;
      SkipBlanks();
      if (_at >= _text.size() || _text[_at] != '=') return false;
      ++_at;
      SkipBlanks();
      if (_at >= _text.size() || (_text[_at] != '\'' && _text[_at] != '"')) return false;
      // The value runs to the same kind of quote that opened it, so the other kind may stand
      // inside.
      const char quote = _text[_at++];
      while (_at < _text.size() && _text[_at] != quote) {
        if (_text[_at] == '<') return false;
        if (_text[_at] == '&') {
          if (!ReadReference()) return false;
        } else {
          ++_at;
        }
      }
      if (_at >= _text.size()) return false;
      ++_at;
    }
  }

  bool ReadEndTag() {
    _at += 2;
    std::string_view name;
    if (!ReadName(name)) return false;
    SkipBlanks();
    if (_at >= _text.size() || _text[_at] != '>') return false;
    ++_at;
    // Only the innermost open element may close: in "<a><b></a>" the stack's last name is "b", so
    // "a" is refused. The test for empty must come first, as back() needs an element.
    if (_open.empty() || _open.back() != name) return false;
    _open.pop_back();
    return true;
  }

  std::string_view _text;
  std::size_t _at = 0;
  std::vector<std::string_view> _open;
};

}  // namespace

std::string UnifyLineEnds(std::string text) {
  // The pairs go first; otherwise each CR LF would turn into two line ends.
  ReplaceAll(text, "\r\n", "\n");
  ReplaceAll(text, "\r", "\n");
  return text;
}

std::string XmlEscapeText(const std::string& text) { return Escape(text, false); }

std::string XmlEscapeAttribute(const std::string& text) { return Escape(text, true); }

void XmlUnescape(std::string& text) {
  ReplaceAll(text, "&quot;", "\"");
  ReplaceAll(text, "&apos;", "'");
  ReplaceAll(text, "&lt;", "<");
  ReplaceAll(text, "&gt;", ">");
  ReplaceAll(text, "&amp;", "&");
}

bool IsWellFormedXml(const std::string& document) {
  // This comes before the walk, which takes bytes from 0x80 up as they are.
  if (!platform::IsValidUtf8(document)) return false;
  for (const char c : document) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return XmlChecker(document).Check();
}

std::size_t Utf16LengthOfUtf8(const std::string& utf8) {
  // The count is not the wide string's own size, since a 32-bit wchar_t holds any character in one
  // element. An "a" and one emoji give 3.
  return platform::Utf16Length(platform::Utf8ToWideString(utf8));
}
