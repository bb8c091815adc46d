#include "media/WorkParams.h"

#include "base/JsonHelper.h"
#include "platform/Unicode.h"

#include <sys/stat.h>

std::wstring ParamText(const Json::Value& params, const char* key) {
  return platform::Utf8ToWideString(JsonGetString(params, key, ""));
}

bool RegularFileExists(const std::wstring& path) {
  struct stat info {};
  return !path.empty() && ::stat(platform::WideToUtf8String(path).c_str(), &info) == 0 &&
         S_ISREG(info.st_mode);
}
