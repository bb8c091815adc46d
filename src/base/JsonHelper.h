#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// Reading members of parsed JSON with fixed default rules: a receiver that is not an object, a
// missing member or a member of an unusable kind gives the default, never an exception.
bool ParseJson(const std::string& text, Json::Value& value);

std::string JsonGetString(const Json::Value& object, const std::string& key,
                          const std::string& defaultValue);
// A string member is read as its leading number ("42abc" is 42, "abc" is 0).
int32_t JsonGetInt(const Json::Value& object, const std::string& key, int32_t defaultValue);
int64_t JsonGetInt64(const Json::Value& object, const std::string& key, int64_t defaultValue);
// Note the order: the key comes first.
bool JsonGetBool(const std::string& key, const Json::Value& object, bool defaultValue);

// Compact one-line JSON; non-ASCII text stays UTF-8.
std::string JsonToString(const Json::Value& value);

// The text members ("name" : "value") a damaged JSON object still holds whole, as an object,
// so that a file cut short or partly overwritten keeps what survived of it.
Json::Value SalvageJsonMembers(const std::string& text);
