#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "service/FfmpegTool.h"

// The audio ends of the local engines, by ffmpeg: speech samples encoded to the format a
// request asks for (with its background music mixed in), and any audio decoded to samples.
namespace standin {

struct SpeechEncoding {
  std::string container = "mp3";  // "mp3" or "wav"
  int sampleRate = 16000;
  int mp3Kbps = 32;
  std::string background;  // bytes of the music file; empty for none
  double backgroundVolume = 1.0;
};

// The encoded file's bytes; false (with the reason) when ffmpeg failed or ran out of time.
bool EncodeSpeech(const FfmpegTool& ffmpeg, const std::vector<std::int16_t>& samples,
                  int sampleRate, const SpeechEncoding& encoding,
                  std::chrono::steady_clock::time_point deadline, std::string& audio,
                  std::string& error);

// The samples at another rate (band-limited, so lowering the rate folds no high tones down).
std::vector<std::int16_t> Resample(const std::vector<std::int16_t>& samples, int fromRate,
                                   int toRate);
// A 16-bit mono PCM WAV file of the samples.
std::string WavFile(const std::vector<std::int16_t>& samples, int rate);
// The samples of a 16-bit mono PCM WAV file at that rate; false for any other file.
bool ReadPlainWav(const std::string& bytes, int rate, std::vector<std::int16_t>& samples);

// Mono 16-bit samples at `rate` of the first maxSeconds (and a little more, so a caller can tell
// longer audio) of any audio file ffmpeg reads; out of time when the deadline cut the reading.
ToolEnd DecodeAudio(const FfmpegTool& ffmpeg, const std::string& bytes, int rate, int maxSeconds,
                    std::chrono::steady_clock::time_point deadline,
                    std::vector<std::int16_t>& samples, std::string& error);

}  // namespace standin
