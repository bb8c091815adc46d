/*
 * Parses the polyphonic table, finds which parts of a text are covered by given words, and checks
 * the form of a device id. The three functions are independent, share no state and work only on
 * their arguments.
 */
#include "logic/WordLibrary.h"

#include "base/TextUtil.h"
#include "platform/Unicode.h"

#include <algorithm>

void ParsePolyphonicLibrary(const std::string& utf8, std::map<char16_t, std::wstring>& table) {
  static const std::string kLineEnd = "\r\n";
  std::size_t lineStart = 0;
  while (lineStart < utf8.size()) {
    const std::size_t lineEnd = utf8.find(kLineEnd, lineStart);
    const std::size_t stop = lineEnd == std::string::npos ? utf8.size() : lineEnd;
    // A short line (an empty one, say) would otherwise run into the next line and hand that
    // line's readings to the wrong character.
    if (stop - lineStart >= 4) {
      const std::u16string key = platform::WideToUtf16(
          platform::Utf8ToWideString(UnescapeUnicodeToUtf8("\\u" + utf8.substr(lineStart, 4))));
      const std::size_t open = utf8.find('(', lineStart + 4);
      if (!key.empty() && open != std::string::npos && open < stop) {
        const std::size_t close = utf8.find(')', open + 1);
        if (close != std::string::npos && close < stop) {
          const std::wstring readings =
              platform::Utf8ToWideString(utf8.substr(open + 1, close - open - 1));
          // The text between the brackets is stored whole, so (a,b) gives "a,b", while (a) leaves
          // the table unchanged.
          if (readings.find(L',') != std::wstring::npos) table[key.front()] = readings;
        }
      }
    }
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + kLineEnd.size();
  }
}

void FindWordStretches(const std::u16string& text, const std::vector<std::u16string>& words,
                       std::map<int32_t, int32_t>& stretches) {
  std::multimap<int32_t, int32_t> hits;
  for (const std::u16string& word : words) {
    // An empty word matches everywhere and would never advance the search below.
    if (word.empty()) continue;
    for (std::size_t at = text.find(word); at != std::u16string::npos;
         at = text.find(word, at + word.size())) {
      hits.emplace(static_cast<int32_t>(at), static_cast<int32_t>(word.size()));
    }
  }
  auto current = hits.begin();
  while (current != hits.end()) {
    auto next = std::next(current);
    if (next == hits.end()) break;
    const int32_t end = current->first + current->second;
    // Hits are sorted by start, and the grown stretch is compared again with its new neighbour.
    // Start 0 length 2, then 1 length 3, then 4 length 1 become 0 length 5; a hit at 7 stays
    // separate. The max keeps the longer end when the next hit lies inside this one.
    if (next->first <= end) {
      current->second = std::max(end, next->first + next->second) - current->first;
      hits.erase(next);
    } else {
      current = next;
    }
  }
  for (const auto& [start, length] : hits) stretches[start] = length;
}

bool IsValidDeviceId(const std::string& id) {
  if (id.empty() || id.size() > 36) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
  });
}
