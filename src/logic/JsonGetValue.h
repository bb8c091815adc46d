#pragma once

#include <json/value.h>

#include <string>

// Copies the member `name` of `from` into `to` and answers true; false, with `to` untouched,
// when there is no such member or `from` is not an object.
bool JsonGetValue(const std::string& name, const Json::Value& from, Json::Value& to);
