#pragma once

#include "base/FileUtil.h"

#include <json/value.h>

#include <string>

// Small readers the processing work functions share.

// A text member of the parameters as wide text; empty when missing or unreadable.
std::wstring ParamText(const Json::Value& params, const char* key);
