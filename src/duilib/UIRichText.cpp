#include "duilib/UIRichText.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include "duilib/UIControl.h"

namespace DuiLib {

namespace {

constexpr int kMaxSpace = 10000;

// "name.png", "name.png 4 2" (a strip of 4, the third) or a full image description.
void ReadInlineImage(const std::wstring& arg, TRichRun& run) {
  if (arg.find(L'=') != std::wstring::npos) {
    run.image = arg;
    return;
  }
  const size_t blank = arg.find(L' ');
  run.image = arg.substr(0, blank);
  if (blank == std::wstring::npos) return;
  const wchar_t* p = arg.c_str() + blank;
  wchar_t* end = nullptr;
  const long count = std::wcstol(p, &end, 10);
  const long index = end ? std::wcstol(end, nullptr, 10) : 0;
  if (count > 1 && count <= 1000) {
    run.imageCount = static_cast<int>(count);
    run.imageIndex = static_cast<int>(std::clamp<long>(index, 0, count - 1));
  }
}

bool IsOpener(wchar_t c, bool html) { return c == L'{' || (html && c == L'<'); }

// Finds the closer of the tag that starts at `open`; npos when there is none.
size_t FindCloser(const std::wstring& s, size_t open) {
  for (size_t i = open + 1; i < s.size(); ++i) {
    if (s[i] == L'}' || s[i] == L'>') return i;
    if (s[i] == L'{' || s[i] == L'<') return std::wstring::npos;
  }
  return std::wstring::npos;
}

std::wstring Trim(const std::wstring& s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && s[b] == L' ') ++b;
  while (e > b && s[e - 1] == L' ') --e;
  return s.substr(b, e - b);
}

// An unknown one-letter tag (a newer library's markup), opening or closing.
bool IsOneLetterTag(const std::wstring& tag) {
  return !tag.empty() && tag.size() <= 2 && std::iswalpha(tag.back()) &&
         (tag.size() == 1 || tag[0] == L'/');
}

// Reads the markup in one pass: text gathers in `_pending` until a tag changes the look, and a
// run is cut with the look in force up to there.
class CRichTextParser {
 public:
  TRichText Parse(const std::wstring& s, bool html) {
    size_t i = 0;
    while (i < s.size()) {
      const wchar_t ch = s[i];
      if (!IsOpener(ch, html)) {
        AddChar(ch);
        ++i;
      } else if (i + 1 < s.size() && s[i + 1] == ch) {
        _pending += ch;
        i += 2;
      } else if (const size_t close = FindCloser(s, i);
                 close != std::wstring::npos && ApplyTag(s.substr(i + 1, close - i - 1))) {
        i = close + 1;
      } else {
        _pending += ch;
        ++i;
      }
    }
    Flush();
    NameLinksByText();
    return std::move(_out);
  }

 private:
  TRichRun MakeRun() {
    TRichRun run;
    run.text = _pending;
    run.font = _fonts.empty() ? -1 : _fonts.back();
    run.color = _colors.empty() ? 0 : _colors.back();
    run.bold = _bold > 0;
    run.italic = _italic > 0;
    run.underline = _underline > 0;
    run.link = _link;
    run.newline = _pendingNewline || _paragraphBreak;
    run.space = _pendingSpace;
    run.minLineHeight = _minLineHeight;
    _pending.clear();
    _pendingNewline = false;
    _paragraphBreak = false;
    _pendingSpace = 0;
    return run;
  }

  void Flush() {
    if (_pending.empty() && !_pendingNewline && _pendingSpace == 0) return;
    _out.runs.push_back(MakeRun());
  }

  void AddChar(wchar_t ch) {
    if (ch == L'\n') {
      Flush();
      _pendingNewline = true;
    } else if (ch != L'\r') {
      _pending += ch;
    }
  }

  // The tag's effect, from the text between its opener and closer; false for a tag that is
  // not understood, whose opener then stays text.
  bool ApplyTag(const std::wstring& body) {
    const size_t blank = body.find(L' ');
    const std::wstring tag = body.substr(0, blank);
    const std::wstring arg =
        blank == std::wstring::npos ? std::wstring() : Trim(body.substr(blank + 1));
    if (tag == L"p" || tag == L"/p") {
      // A paragraph starts and ends on a line of its own; no empty line at the very start.
      if (!_pending.empty() || _pendingSpace > 0) Flush();
      if (!_out.runs.empty() || _pendingNewline) _paragraphBreak = true;
      return true;
    }
    if (IsLookTag(tag)) {
      Flush();
      ApplyLook(tag, arg);
      return true;
    }
    // An unknown one-letter tag (a newer library's markup) must never show as text.
    return IsOneLetterTag(tag);
  }

  static bool IsLookTag(const std::wstring& tag) {
    static const wchar_t* const kTags[] = {L"f", L"/f", L"c",  L"/c", L"i", L"x",  L"y", L"b",
                                           L"u", L"/b", L"/i", L"/u", L"a", L"/a", L"n"};
    return std::any_of(std::begin(kTags), std::end(kTags),
                       [&](const wchar_t* t) { return tag == t; });
  }

  void ApplyLook(const std::wstring& tag, const std::wstring& arg) {
    if (tag == L"f") {
      _fonts.push_back(arg.empty() ? -1 : ParseInt(arg.c_str()));
    } else if (tag == L"/f") {
      if (!_fonts.empty()) _fonts.pop_back();
    } else if (tag == L"c") {
      _colors.push_back(ParseColor((arg.empty() || arg[0] == L'#' ? arg : L"#" + arg).c_str()));
    } else if (tag == L"/c") {
      if (!_colors.empty()) _colors.pop_back();
    } else if (tag == L"i" && !arg.empty()) {
      TRichRun run = MakeRun();
      ReadInlineImage(arg, run);
      _out.runs.push_back(std::move(run));
    } else if (tag == L"x") {
      _pendingSpace = std::clamp(ParseInt(arg.c_str()), 0, kMaxSpace);
    } else if (tag == L"y") {
      _minLineHeight = std::clamp(ParseInt(arg.c_str()), 0, kMaxSpace);
    } else if (tag == L"b" || tag == L"i" || tag == L"u") {
      ++Depth(tag);
    } else if (tag == L"/b" || tag == L"/i" || tag == L"/u") {
      int& depth = Depth(tag);
      if (depth > 0) --depth;
    } else if (tag == L"a") {
      _link = static_cast<int>(_out.links.size());
      _out.links.push_back(arg);
    } else if (tag == L"/a") {
      _link = -1;
    } else if (tag == L"n") {
      _pendingNewline = true;
    }
  }

  // The nesting depth of bold, italic or underline, by the letter of its tag.
  int& Depth(const std::wstring& tag) {
    const wchar_t letter = tag.back();
    return letter == L'b' ? _bold : letter == L'i' ? _italic : _underline;
  }

  // A link without a target names itself by its text.
  void NameLinksByText() {
    for (size_t l = 0; l < _out.links.size(); ++l) {
      if (!_out.links[l].IsEmpty()) continue;
      std::wstring text;
      for (const auto& run : _out.runs) {
        if (run.link == static_cast<int>(l)) text += run.text;
      }
      _out.links[l] = text;
    }
  }

  TRichText _out;
  std::vector<int> _fonts;
  std::vector<DWORD> _colors;
  int _bold = 0;
  int _italic = 0;
  int _underline = 0;
  int _link = -1;
  int _minLineHeight = 0;
  std::wstring _pending;
  bool _pendingNewline = false;
  bool _paragraphBreak = false;  // a break that only counts when something follows
  int _pendingSpace = 0;
};

}  // namespace

TRichText ParseRichText(const CDuiString& input, bool html) {
  return CRichTextParser().Parse(input, html);
}

CDuiString EscapeRichText(const CDuiString& text, bool html) {
  CDuiString out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    out += c;
    if (IsOpener(c, html)) out += c;
  }
  return out;
}

}  // namespace DuiLib
