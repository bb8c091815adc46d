#pragma once

#include "base/Logger.h"

// Every log line of the media engine's work names the task's source file, as maintainers look
// for it there whichever helper wrote it.
#define MEDIA_LOG(level, format, ...)                                     \
  ::LogFormat(::g_pLogger, __LINE__, (level), L"Task/FFMpegFuncTask.cpp", \
              format __VA_OPT__(, ) __VA_ARGS__)
