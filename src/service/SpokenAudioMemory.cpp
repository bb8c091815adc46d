/*
 * Recognises speech heard before by comparing loudness curves instead of words. Remember turns
 * samples into one RMS value per frame and stores that curve with its sentences; Recall makes the
 * same curve of new samples and correlates it with each stored speech of similar length over a
 * range of delays. The best match above a threshold gives its sentences, moved by its delay. One
 * mutex guards the stored speeches, while the curves are computed before it is taken.
 */
#include "service/SpokenAudioMemory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace standin {
namespace {

// 16000 / 1000 * 20 = 320 samples.
constexpr std::size_t kFrameSamples =
    SpokenAudioMemory::kSampleRate / 1000 * SpokenAudioMemory::kFrameMs;
// How far apart the lengths of a file and its copy may be, and how far a codec may shift it.
constexpr std::size_t kLengthSlack = SpokenAudioMemory::kSampleRate / 2;
// 300 ms either way: 300 / 20 = 15 frames.
constexpr int kMaxShiftFrames = 300 / SpokenAudioMemory::kFrameMs;
// Below this the curves are too short to tell speech apart.
constexpr std::size_t kMinFrames = 10;
constexpr double kAlike = 0.9;

// The last frame may be shorter and is averaged over its own samples, so that it does not look
// quieter than it is. No samples give no frames.
std::vector<float> Loudness(const std::vector<std::int16_t>& samples) {
  std::vector<float> frames;
  frames.reserve(samples.size() / kFrameSamples + 1);
  for (std::size_t at = 0; at < samples.size(); at += kFrameSamples) {
    const std::size_t end = std::min(samples.size(), at + kFrameSamples);
    double sum = 0;
    for (std::size_t i = at; i < end; ++i) sum += double(samples[i]) * samples[i];
    frames.push_back(static_cast<float>(std::sqrt(sum / double(end - at))));
  }
  return frames;
}

// The correlation of a[i] with b[i + shift] over the frames both have; 0 when either is flat.
double Correlation(const std::vector<float>& a, const std::vector<float>& b, int shift) {
  // With shift -3 the loop starts at a[3], which pairs with b[0]; a positive shift shortens the
  // end instead. Signed types keep b.size() - shift from wrapping when it falls below zero.
  const std::ptrdiff_t first = std::max(0, -shift);
  const std::ptrdiff_t end = std::min(std::ptrdiff_t(a.size()), std::ptrdiff_t(b.size()) - shift);
  if (end - first < std::ptrdiff_t(kMinFrames)) return 0;
  const double count = double(end - first);
  double sumA = 0, sumB = 0;
  for (std::ptrdiff_t i = first; i < end; ++i) {
    sumA += a[i];
    sumB += b[i + shift];
  }
  // Taking off the means and dividing by the spread makes the result independent of volume: a copy
  // at half the loudness still correlates at about 1.
  const double meanA = sumA / count;
  const double meanB = sumB / count;
  double ab = 0, aa = 0, bb = 0;
  for (std::ptrdiff_t i = first; i < end; ++i) {
    const double da = a[i] - meanA;
    const double db = b[i + shift] - meanB;
    ab += da * db;
    aa += da * da;
    bb += db * db;
  }
  if (aa <= 0 || bb <= 0) return 0;
  return ab / std::sqrt(aa * bb);
}

}  // namespace

void SpokenAudioMemory::Remember(const std::vector<std::int16_t>& samples,
                                 std::vector<RecognizedSentence> sentences) {
  Speech speech{Loudness(samples), samples.size(), std::move(sentences)};
  std::lock_guard<std::mutex> lock(_mutex);
  _speeches.push_back(std::move(speech));
  while (_speeches.size() > _capacity) _speeches.pop_front();
}

bool SpokenAudioMemory::Empty() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _speeches.empty();
}

bool SpokenAudioMemory::Recall(const std::vector<std::int16_t>& samples,
                               std::vector<RecognizedSentence>& sentences) const {
  const std::vector<float> heard = Loudness(samples);
  std::lock_guard<std::mutex> lock(_mutex);
  const Speech* best = nullptr;
  // Starting at the threshold, a likeness must exceed 0.9 to count; on a tie the newer speech
  // stays.
  double bestLikeness = kAlike;
  int bestShift = 0;
  // The newest first: a text spoken twice alike is the same answer either way.
  for (auto speech = _speeches.rbegin(); speech != _speeches.rend(); ++speech) {
    const std::size_t longer = std::max(speech->sampleCount, samples.size());
    const std::size_t shorter = std::min(speech->sampleCount, samples.size());
    if (longer - shorter > kLengthSlack) continue;
    for (int shift = -kMaxShiftFrames; shift <= kMaxShiftFrames; ++shift) {
      const double likeness = Correlation(speech->loudness, heard, shift);
      if (likeness > bestLikeness) {
        best = &*speech;
        bestLikeness = likeness;
        bestShift = shift;
      }
    }
  }
  if (!best) return false;
  const int shiftMs = bestShift * kFrameMs;
  // Copied under the lock, since best points into the deque.
  sentences = best->sentences;
  for (auto& sentence : sentences) {
    // At -60 ms a sentence from 30 to 500 becomes 0 to 440.
    sentence.beginMs = std::max(0, sentence.beginMs + shiftMs);
    sentence.endMs = std::max(sentence.beginMs, sentence.endMs + shiftMs);
  }
  return true;
}

}  // namespace standin
