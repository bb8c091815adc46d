#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "service/SpeechTranscriber.h"

// The speech the local engines made lately, remembered by its loudness over time, so that the
// recogniser can give back the sentences of its own speech in languages it cannot hear. The
// loudness curve outlives what a client does to a file before uploading it again (another rate,
// codec or bitrate, the few tens of milliseconds an MP3 encoder puts in front).
namespace standin {

class SpokenAudioMemory {
 public:
  static constexpr int kSampleRate = 16000;
  static constexpr int kFrameMs = 20;

  explicit SpokenAudioMemory(std::size_t capacity = 200) : _capacity(capacity) {}

  // Remembers speech (mono samples at kSampleRate) with its sentences; the oldest speech is
  // forgotten once the memory is full.
  void Remember(const std::vector<std::int16_t>& samples,
                std::vector<RecognizedSentence> sentences);
  // The sentences of remembered speech the samples sound like, their times moved by the delay
  // found; false when nothing remembered is like it.
  bool Recall(const std::vector<std::int16_t>& samples,
              std::vector<RecognizedSentence>& sentences) const;
  bool Empty() const;

 private:
  struct Speech {
    std::vector<float> loudness;  // RMS per frame
    std::size_t sampleCount = 0;
    std::vector<RecognizedSentence> sentences;
  };

  std::size_t _capacity;
  mutable std::mutex _mutex;
  std::deque<Speech> _speeches;
};

}  // namespace standin
