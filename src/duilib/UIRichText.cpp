#include "duilib/UIRichText.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "duilib/UIControl.h"

namespace DuiLib {

namespace {

struct State {
  std::vector<int> fonts;
  std::vector<DWORD> colors;
  int bold = 0;
  int italic = 0;
  int underline = 0;
  int link = -1;
  int minLineHeight = 0;
};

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

}  // namespace

TRichText ParseRichText(const CDuiString& input, bool html) {
  TRichText out;
  State st;
  const std::wstring& s = input;
  std::wstring pending;
  bool pendingNewline = false;
  bool paragraphBreak = false;  // a break that only counts when something follows
  int pendingSpace = 0;

  auto makeRun = [&]() {
    TRichRun run;
    run.text = pending;
    run.font = st.fonts.empty() ? -1 : st.fonts.back();
    run.color = st.colors.empty() ? 0 : st.colors.back();
    run.bold = st.bold > 0;
    run.italic = st.italic > 0;
    run.underline = st.underline > 0;
    run.link = st.link;
    run.newline = pendingNewline || paragraphBreak;
    run.space = pendingSpace;
    run.minLineHeight = st.minLineHeight;
    pending.clear();
    pendingNewline = false;
    paragraphBreak = false;
    pendingSpace = 0;
    return run;
  };
  auto flush = [&]() {
    if (pending.empty() && !pendingNewline && pendingSpace == 0) return;
    out.runs.push_back(makeRun());
  };

  size_t i = 0;
  while (i < s.size()) {
    const wchar_t ch = s[i];
    if (!IsOpener(ch, html)) {
      if (ch == L'\n') {
        flush();
        pendingNewline = true;
      } else if (ch != L'\r') {
        pending += ch;
      }
      ++i;
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == ch) {
      pending += ch;
      i += 2;
      continue;
    }
    const size_t close = FindCloser(s, i);
    if (close == std::wstring::npos) {
      pending += ch;
      ++i;
      continue;
    }
    const std::wstring body = s.substr(i + 1, close - i - 1);
    const std::wstring tag = body.substr(0, body.find(L' '));
    const std::wstring arg = body.find(L' ') == std::wstring::npos
                                 ? std::wstring()
                                 : Trim(body.substr(body.find(L' ') + 1));
    bool known = true;
    if (tag == L"f") {
      flush();
      st.fonts.push_back(arg.empty() ? -1 : ParseInt(arg.c_str()));
    } else if (tag == L"/f") {
      flush();
      if (!st.fonts.empty()) st.fonts.pop_back();
    } else if (tag == L"c") {
      flush();
      std::wstring value = arg;
      if (!value.empty() && value[0] != L'#') value = L"#" + value;
      st.colors.push_back(ParseColor(value.c_str()));
    } else if (tag == L"/c") {
      flush();
      if (!st.colors.empty()) st.colors.pop_back();
    } else if (tag == L"i" && !arg.empty()) {
      flush();
      TRichRun run = makeRun();
      ReadInlineImage(arg, run);
      out.runs.push_back(std::move(run));
    } else if (tag == L"x") {
      flush();
      pendingSpace = std::clamp(ParseInt(arg.c_str()), 0, kMaxSpace);
    } else if (tag == L"y") {
      flush();
      st.minLineHeight = std::clamp(ParseInt(arg.c_str()), 0, kMaxSpace);
    } else if (tag == L"b" || tag == L"i" || tag == L"u") {
      flush();
      (tag == L"b" ? st.bold : tag == L"i" ? st.italic : st.underline)++;
    } else if (tag == L"/b" || tag == L"/i" || tag == L"/u") {
      flush();
      int& depth = tag == L"/b" ? st.bold : tag == L"/i" ? st.italic : st.underline;
      if (depth > 0) --depth;
    } else if (tag == L"a") {
      flush();
      st.link = static_cast<int>(out.links.size());
      out.links.push_back(arg);
    } else if (tag == L"/a") {
      flush();
      st.link = -1;
    } else if (tag == L"n") {
      flush();
      pendingNewline = true;
    } else if (tag == L"p" || tag == L"/p") {
      // A paragraph starts and ends on a line of its own; no empty line at the very start.
      if (!pending.empty() || pendingSpace > 0) flush();
      if (!out.runs.empty() || pendingNewline) paragraphBreak = true;
    } else if (!tag.empty() && tag.size() <= 2 && std::iswalpha(tag.back()) &&
               (tag.size() == 1 || tag[0] == L'/')) {
      // An unknown one-letter tag (a newer library's markup) must never show as text.
    } else {
      known = false;
    }
    if (!known) {
      pending += ch;
      ++i;
      continue;
    }
    i = close + 1;
  }
  flush();

  // A link without a target names itself by its text.
  for (size_t l = 0; l < out.links.size(); ++l) {
    if (!out.links[l].IsEmpty()) continue;
    std::wstring text;
    for (const auto& run : out.runs) {
      if (run.link == static_cast<int>(l)) text += run.text;
    }
    out.links[l] = text;
  }
  return out;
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
