#pragma once

#include <string>
#include <vector>

// FFmpeg is started from an argv list, so a path or value is one argument whatever it holds.
// What argv cannot protect is text that FFmpeg parses again: option values that the parameter
// text supplies and text placed inside a filter graph.

// Text for one option value inside a filter graph given with -vf, -af, -lavfi or
// -filter_complex: escaped first for the filter's option parser (\ ' :) and then for the graph
// parser (\ ' [ ] , ;), so "a:b,hflip" stays the text of one option.
std::wstring EscapeFilterValue(const std::wstring& text);

// A path as an FFmpeg argument, always absolute: a relative path is taken against the
// program's current folder, as its caller meant it, not against the child's working folder. A
// name such as "-y.mp4" or "http:x.mp4" is then read as a local file, never as an option or a
// protocol.
std::wstring FFmpegPathArg(const std::wstring& path);

// The arguments as one line for the log, each quoted where it holds a blank or a quote.
std::wstring JoinArgsForLog(const std::vector<std::wstring>& args);
