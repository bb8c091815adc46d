/*
 * Takes apart the header of a clicked character link, rebuilds that link for another reading and
 * computes where the bubble of readings goes. The parsed link drives both the test for a choice
 * and the rewrite, which finds its target by exact text, so the parsed parts must stay as they
 * were in the display text.
 */
#include "tts/PolyphonicChoice.h"

#include "base/CommonHelper.h"

#include <algorithm>

bool ParseReadingLink(const std::wstring& header, ReadingLink& link) {
  if (header.empty()) return false;
  link.character = header[0];
  link.parts.clear();
  std::size_t from = 1;
  while (true) {
    // For a header "X12,a,a,b" the character is X and the parts are "12", "a", "a", "b"; an empty
    // field is kept, so positions hold when there is no current reading.
    const std::size_t at = header.find(L',', from);
    link.parts.push_back(
        header.substr(from, at == std::wstring::npos ? std::wstring::npos : at - from));
    if (at == std::wstring::npos) break;
    from = at + 1;
  }
  return true;
}

bool HasReadingChoice(const ReadingLink& link) { return link.parts.size() > 3; }

std::wstring RewriteReadingLink(const std::wstring& display, const ReadingLink& link,
                                const std::wstring& reading) {
  if (link.parts.size() < 2) return display;
  const std::wstring character(1, link.character);
  std::wstring readings;
  for (std::size_t i = 2; i < link.parts.size(); ++i) readings += L"," + link.parts[i];
  const std::wstring& number = link.parts[0];
  const std::wstring& current = link.parts[1];
  // Must match BuildPolyphonicDisplayText's output character for character, or nothing is
  // replaced. The running number keeps equal characters elsewhere untouched.
  const std::wstring oldElement =
      L"{a " + character + number + L"," + current + readings + L"}" + L"{f 1}{c #ff2e2e}" +
      character + (current.empty() ? L"" : L"[=" + current + L"]") + L"{/f}{/c}{/a}";
  const std::wstring newElement =
      L"{a " + character + number + L"," + reading + readings + L"}" + L"{f 1}{c #ff2e2e}" +
      character + (reading.empty() ? L"" : L"[=" + reading + L"]") + L"{/f}{/c}{/a}";
  std::wstring out = display;
  ReplaceAllW(out, oldElement, newElement);
  return out;
}

ReadingBubbleLayout PlaceReadingBubble(const DuiLib::RECT& link, int buttonsWidth,
                                       int windowWidth) {
  ReadingBubbleLayout layout;
  const int width = buttonsWidth + 58;
  const int linkWidth = link.right - link.left;
  int left = std::max(0, static_cast<int>(link.left) - (width - linkWidth) / 2);
  int right = std::min(left + width, windowWidth);
  // With a link at 300 to 320, buttonsWidth 142 and a window of 400, the width is 200; 210 to 410
  // is cut at 400 and shifts to 200 to 400.
  left = right - width;
  layout.bubble = DuiLib::RECT{left, link.bottom - 6, right, link.bottom + 58};
  const int arrowX = link.left + linkWidth / 2 - 7;
  layout.arrow = DuiLib::RECT{arrowX, link.bottom - 3, arrowX + 14, link.bottom + 5};
  layout.infoWidth = buttonsWidth + 38;
  return layout;
}
