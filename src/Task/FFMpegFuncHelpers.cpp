/*
 * Stateless helpers that cut a path after its last slash, turn a JSON member into a double by its
 * stored type, and read the system clock in whole seconds.
 */
#include "Task/FFMpegFuncHelpers.h"

#include <chrono>

bool GetDirOfPath(std::wstring& out, const std::wstring& path) {
  const std::size_t slash = path.rfind(L'/');
  if (slash == std::wstring::npos) return false;
  // The slash is kept: "/a/b.mp4" gives "/a/".
  out = path.substr(0, slash + 1);
  return true;
}

double JsonGetDouble(double defaultValue, const Json::Value& object, const std::string& key) {
  if (!object.isObject()) return defaultValue;
  const Json::Value* member = object.find(key.data(), key.data() + key.size());
  if (member == nullptr) return defaultValue;
  switch (member->type()) {
    case Json::nullValue:
      return 0;
    case Json::intValue:
      return static_cast<double>(member->asInt64());
    case Json::uintValue:
      return static_cast<double>(member->asUInt64());
    case Json::realValue:
      return member->asDouble();
    case Json::booleanValue:
      return member->asBool() ? 1 : 0;
    default:
      return defaultValue;
  }
}

// This clock can be set back, so the difference of two readings may be negative.
int64_t GetTime64() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
