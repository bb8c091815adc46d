#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Small helpers the media engine's work functions share.

// The folder part of a path, up to and including its last '/'; false, out unchanged, for a
// bare name.
bool GetDirOfPath(std::wstring& out, const std::wstring& path);

// null gives 0, a number its value, a boolean 1 or 0; a text, array or object, and a missing
// member, give the default.
double JsonGetDouble(double defaultValue, const Json::Value& object, const std::string& key);

// Seconds since 1970.
int64_t GetTime64();
