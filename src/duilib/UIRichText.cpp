#include "duilib/UIRichText.h"

#include <cwchar>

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
};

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

  auto flush = [&]() {
    if (pending.empty() && !pendingNewline) return;
    TRichRun run;
    run.text = pending;
    run.font = st.fonts.empty() ? -1 : st.fonts.back();
    run.color = st.colors.empty() ? 0 : st.colors.back();
    run.bold = st.bold > 0;
    run.italic = st.italic > 0;
    run.underline = st.underline > 0;
    run.link = st.link;
    run.newline = pendingNewline;
    out.runs.push_back(std::move(run));
    pending.clear();
    pendingNewline = false;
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
    } else if (tag == L"n" || tag == L"p") {
      flush();
      pendingNewline = true;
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
