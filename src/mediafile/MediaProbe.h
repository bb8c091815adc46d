#pragma once

#include <cstdint>
#include <string>

namespace qvmedia {

// What opening a file for its duration found out.
struct ProbeResult {
  enum Outcome { kAudio, kGraphFailed, kCannotRender, kNoAudio };
  Outcome outcome = kGraphFailed;
  int32_t durationMs = -1;  // -1: the headers do not tell
};

// Reads the file only as far as its container and stream headers: parsers, no decoders and no
// output. A file has playable audio when it holds an audio stream that is raw or that one of
// the installed decoders accepts.
ProbeResult ProbeAudio(const std::string& utf8Path);

}  // namespace qvmedia
