#pragma once

#include <string>

// Whole-string conversions between the program's text forms; embedded zeros are kept and
// malformed input never fails (see platform/Unicode.h and platform/CodePage936.h for the
// replacement rules).
std::wstring Utf8ToWide(const std::string& utf8);
std::string WideToUtf8(const std::wstring& wide);
std::wstring GbkToWide(const std::string& gbk);
std::string WideToGbk(const std::wstring& wide);
std::string GbkToUtf8(const std::string& gbk);
