#pragma once

#include <cstdint>
#include <map>
#include <string>

// The marked text of the sensitive-word window: the text in dark grey with every found stretch
// in red, line breaks as "{n}". `stretches` maps UTF-16 start to length (merged ranges, as the
// word library finds them). The user's text is escaped, so braces in it stay text.
std::wstring BuildSensitiveDisplayText(const std::wstring& text,
                                       const std::map<int32_t, int32_t>& stretches);
