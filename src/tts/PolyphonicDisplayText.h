#pragma once

#include <functional>
#include <string>

// The display text of the polyphonic-reading window, in the window framework's inline markup:
// every character the polyphonic library knows becomes a red link "{a" header "}" whose
// header is the character, its running number, its current reading and its readings; the
// other text stands in dark runs. The user's own text is escaped, so braces in it are shown
// as typed and never read as markup.

// `readingsOf` gives a character's comma-separated readings, empty when it has none.
std::wstring BuildPolyphonicDisplayText(const std::wstring& text,
                                        const std::function<std::wstring(wchar_t)>& readingsOf,
                                        int* linkCount = nullptr);

// The text a display text shows, line breaks as "\r": the way back to the editor's text
// without taking tags apart by hand.
std::wstring PolyphonicDisplayTextToPlain(const std::wstring& display);
