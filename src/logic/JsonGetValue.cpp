/*
 * Copies one JSON member out, turning any standard exception jsoncpp throws into a false answer.
 */
#include "logic/JsonGetValue.h"

#include <exception>

bool JsonGetValue(const std::string& name, const Json::Value& from, Json::Value& to) {
  try {
    if (!from.isObject() || !from.isMember(name)) return false;
    to = from[name];
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
