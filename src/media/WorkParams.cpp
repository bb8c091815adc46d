/*
 * Fetches a UTF-8 JSON member and widens it, defaulting to empty text.
 */
#include "media/WorkParams.h"

#include "base/JsonHelper.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

std::wstring ParamText(const Json::Value& params, const char* key) {
  return platform::Utf8ToWideString(JsonGetString(params, key, ""));
}
