#pragma once

#include "base/Logger.h"

// The media engine's log lines, at the levels of its work functions. Each names the file and
// line that wrote it (the expansion's own __FILE__), so a maintainer lands on the right line.
#define MEDIA_LOG(level, format, ...) QV_LOG((level), format __VA_OPT__(, ) __VA_ARGS__)
