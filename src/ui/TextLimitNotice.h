#pragma once

#include <string>

// What an editor with a character limit says when a paste is cut at it: one wording wherever
// text stops at a limit, so the user reads it the same way in every window.
inline std::wstring TextLimitNotice(int limit) {
  return L"最多只能输入" + std::to_wstring(limit) + L"字，超出部分已略去";
}
