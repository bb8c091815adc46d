/*
 * Hands whole-string conversions to the platform layer. Wide text is the hub, so GBK becomes UTF-8
 * by being widened first and then encoded.
 */
#include "base/Encoding.h"

#include "platform/CodePage936.h"
#include "platform/Unicode.h"

std::wstring Utf8ToWide(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

std::string WideToUtf8(const std::wstring& wide) { return platform::WideToUtf8String(wide); }

std::wstring GbkToWide(const std::string& gbk) { return platform::Cp936ToWide(gbk); }

std::string WideToGbk(const std::wstring& wide) { return platform::WideToCp936(wide); }

std::string GbkToUtf8(const std::string& gbk) { return WideToUtf8(GbkToWide(gbk)); }
