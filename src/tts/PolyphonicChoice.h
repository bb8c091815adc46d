#pragma once

#include <string>
#include <vector>

#include "duilib/UIDefs.h"

// The polyphonic window's choices, apart from the window: reading a clicked link's header,
// rewriting that one link for a chosen reading (or none), and placing the bubble of readings
// under the character.

struct ReadingLink {
  wchar_t character = 0;
  // [0] running number, [1] current reading, [2] onwards the readings.
  std::vector<std::wstring> parts;
};
// False for an empty header.
bool ParseReadingLink(const std::wstring& header, ReadingLink& link);
// Whether the bubble is offered: at least two readings.
bool HasReadingChoice(const ReadingLink& link);

// The display text with every copy of the link's element replaced: with `reading` it shows
// "[=" reading "]" after the character; an empty reading removes the one it had.
std::wstring RewriteReadingLink(const std::wstring& display, const ReadingLink& link,
                                const std::wstring& reading);

struct ReadingBubbleLayout {
  DuiLib::RECT bubble{};
  DuiLib::RECT arrow{};
  int infoWidth = 0;
};
// `buttonsWidth` is the S of the bubble's buttons (28 plus each button and its gap); the bubble
// stays inside the window and its arrow under the character.
ReadingBubbleLayout PlaceReadingBubble(const DuiLib::RECT& link, int buttonsWidth, int windowWidth);
