#pragma once

#include <json/value.h>

#include <string>

// Checks a media job's parameters before any work starts. FFmpeg gets argv lists, so a path is
// one argument whatever it holds, but option values and the output still decide what FFmpeg
// does.

// Codec names, rates, sizes, frame rates, times and volumes: letters, digits and "_.:+-" only,
// at most 64 characters. A blank, a quote, a shell or filter character is refused: it would
// add FFmpeg options ("copy -f image2 ~/.profile") or filters.
bool IsSafeOptionValue(const std::wstring& value);
bool IsSafeOptionValue(const std::string& value);

// The failure text for parameters that must not run: an option value outside the safe pattern
// names its key; an output that is one of the inputs (FFmpeg would truncate the input it is
// about to read). Empty when the parameters may run.
std::string CheckFFMpegParams(const Json::Value& params);
