#pragma once

// A tone whose pitch tells where in the video it was taken from: it rises steadily, so the pitch
// of any few hundredths of a second heard names the moment of the video they belong to. A
// recording of a play then tells what was heard of the video and in which order: a start lost,
// a hole, a start heard late, a stretch heard twice and a play nobody asked for each look
// different.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace tone_clock {

constexpr int kRate = 48000;
// The pitch at the video's start and how fast it rises: 500 Hz a second, so a millisecond of
// the video is half a hertz, well above what a few hundredths' pitch is measured to.
constexpr double kStartHz = 300;
constexpr double kRisePerSecond = 500;
// Its amplitude, as ffmpeg's steady sine tone has it (1/8 of full scale).
constexpr double kAmplitude = 0.125;

// ffmpeg's source for the tone, `seconds` long; with `channel` (0 the left, 1 the right), in that
// channel of two and the other silent, so that a second source in the other one is measured
// apart from it.
inline std::string FfmpegSource(int seconds, int channel = -1) {
  const std::string tone = std::to_string(kAmplitude) + "*sin(2*PI*(" + std::to_string(kStartHz) +
                           "*t+" + std::to_string(kRisePerSecond / 2) + "*t*t))";
  const std::string channels = channel < 0 ? tone : channel == 0 ? tone + "|0" : "0|" + tone;
  return "aevalsrc=" + channels + ":s=48000:d=" + std::to_string(seconds);
}

// The tone itself, from `fromMs` of the video for `ms`, as a recording would hold it.
inline std::vector<int16_t> Samples(double fromMs, double ms) {
  std::vector<int16_t> out(static_cast<std::size_t>(ms * kRate / 1000));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = fromMs / 1000 + static_cast<double>(i) / kRate;
    const double phase = kStartHz * t + kRisePerSecond / 2 * t * t;
    out[i] = static_cast<int16_t>(std::lround(kAmplitude * 32767 * std::sin(2 * M_PI * phase)));
  }
  return out;
}

// One stretch of sound without a break, in a recording: where it lies in the recording and
// which part of the video it holds.
struct Stretch {
  double startMs = 0;  // in the recording
  double endMs = 0;
  double fromMs = 0;  // of the video
  double toMs = 0;
  // The largest step of the video between two hundredths of a second heard, beyond the
  // hundredth itself: forward, sound left out; backward, sound heard twice.
  double skippedMs = 0;
  double repeatedMs = 0;
};

namespace detail {

// The pitch of samples [begin, end) by their rising zero crossings, each placed between its two
// samples; 0 when fewer than three.
inline double PitchHz(const std::vector<int16_t>& samples, std::size_t begin, std::size_t end) {
  double first = -1;
  double last = -1;
  int crossings = 0;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      const double at = static_cast<double>(i - 1) +
                        static_cast<double>(-samples[i - 1]) / (samples[i] - samples[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 3 ? 0 : (crossings - 1) * kRate / (last - first);
}

// The moment of the video, in ms, that sounds at this pitch.
inline double VideoMsAt(double hz) { return (hz - kStartHz) / kRisePerSecond * 1000; }

}  // namespace detail

// The stretches of sound in a recording, with silences of 2 ms or more between them (the tone
// never stays that long near zero).
inline std::vector<Stretch> Stretches(const std::vector<int16_t>& samples) {
  constexpr int kQuiet = 64;
  constexpr std::size_t kSilence = kRate / 500;
  // Pitch over 30 ms windows, a hundredth apart: long enough for nine crossings at the lowest
  // pitch.
  constexpr std::size_t kWindow = kRate * 30 / 1000;
  constexpr std::size_t kStep = kRate / 100;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t quietFor = kSilence;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kQuiet) {
      ++quietFor;
      continue;
    }
    if (quietFor >= kSilence) {
      runs.push_back({i, i + 1});
    }
    runs.back().second = i + 1;
    quietFor = 0;
  }
  std::vector<Stretch> stretches;
  for (const auto& [begin, end] : runs) {
    if (end - begin < kWindow) continue;  // a click, not a stretch of the video
    Stretch stretch;
    stretch.startMs = begin * 1000.0 / kRate;
    stretch.endMs = end * 1000.0 / kRate;
    double previous = -1;
    for (std::size_t at = begin; at + kWindow <= end; at += kStep) {
      const double hz = detail::PitchHz(samples, at, at + kWindow);
      if (hz <= 0) continue;
      // The moment at the window's first sample.
      const double ms = detail::VideoMsAt(hz) - kWindow * 500.0 / kRate;
      if (previous < 0) {
        // Back to the stretch's first sample.
        stretch.fromMs = ms - (at - begin) * 1000.0 / kRate;
      } else {
        const double step = ms - previous - kStep * 1000.0 / kRate;
        stretch.skippedMs = std::max(stretch.skippedMs, step);
        stretch.repeatedMs = std::max(stretch.repeatedMs, -step);
      }
      previous = ms;
      stretch.toMs = ms + (end - at) * 1000.0 / kRate;
    }
    if (previous >= 0) stretches.push_back(stretch);
  }
  return stretches;
}

// What a play should have been heard as: from `fromMs` of the video (where it started) to `toMs`
// (where it paused or ended), starting no later than `firstSoundMs` after the click, which is
// where the recording starts.
struct Play {
  double fromMs = 0;
  double toMs = 0;
  double firstSoundMs = 0;
  // How far the end heard may stand from toMs: the play head's place at a pause is known only
  // to within libvlc's reports.
  double endWithinMs = 0;
  // How much of the place's first moments may go unheard, and how far from before it the sound
  // may start: the preview has libvlc seek a block of sound before the place (libvlc leaves out
  // every block that starts before the place it seeks to), and that block is heard before the
  // picture moves.
  double startWithinMs = 10;
  double earlyWithinMs = 35;
  // The largest step between two hundredths heard that is not a fault: the pitch's own
  // measuring.
  double stepWithinMs = 5;
};

// Sound heard again from this much before what was heard already is heard twice.
constexpr double kRepeatWithinMs = 10;

// The faults of a play as heard, each named for what a listener would notice; none when it was
// heard whole from its place, in order, once.
inline std::vector<std::string> Faults(const std::vector<Stretch>& heard, const Play& play) {
  std::vector<std::string> faults;
  char text[200];
  if (heard.empty()) return {"nothing heard"};
  const Stretch& first = heard.front();
  if (first.startMs > play.firstSoundMs) {
    std::snprintf(text, sizeof text, "a late start: first heard %.0f ms after the click",
                  first.startMs);
    faults.push_back(text);
  }
  if (first.fromMs > play.fromMs + play.startWithinMs) {
    std::snprintf(text, sizeof text,
                  "a lost start: heard from %.0f ms of the video, played from %.0f", first.fromMs,
                  play.fromMs);
    faults.push_back(text);
  } else if (first.fromMs < play.fromMs - play.earlyWithinMs) {
    std::snprintf(
        text, sizeof text,
        "a start from before the place: heard from %.0f ms of the video, played from %.0f",
        first.fromMs, play.fromMs);
    faults.push_back(text);
  }
  double reached = first.fromMs;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    const Stretch& s = heard[i];
    if (i > 0) {
      const Stretch& before = heard[i - 1];
      if (s.fromMs < 100 && reached >= play.toMs - play.endWithinMs) {
        // Heard to the end, then from the start again.
        std::snprintf(text, sizeof text, "a second play by itself: from %.0f ms after the click",
                      s.startMs);
        faults.push_back(text);
      } else if (s.fromMs < reached - kRepeatWithinMs) {
        std::snprintf(text, sizeof text, "heard twice: video from %.0f ms again at %.0f ms",
                      s.fromMs, s.startMs);
        faults.push_back(text);
      } else {
        std::snprintf(text, sizeof text,
                      "a hole of %.0f ms at %.0f ms after the click (video %.0f to %.0f ms)",
                      s.startMs - before.endMs, before.endMs, before.toMs, s.fromMs);
        faults.push_back(text);
      }
    }
    if (s.skippedMs > play.stepWithinMs) {
      std::snprintf(text, sizeof text, "%.0f ms of the video left out within %.0f-%.0f ms",
                    s.skippedMs, s.startMs, s.endMs);
      faults.push_back(text);
    }
    if (s.repeatedMs > play.stepWithinMs) {
      std::snprintf(text, sizeof text, "%.0f ms of the video heard twice within %.0f-%.0f ms",
                    s.repeatedMs, s.startMs, s.endMs);
      faults.push_back(text);
    }
    reached = std::max(reached, s.toMs);
  }
  if (reached < play.toMs - play.endWithinMs) {
    std::snprintf(text, sizeof text,
                  "the end not heard: heard to %.0f ms of the video, played to %.0f", reached,
                  play.toMs);
    faults.push_back(text);
  } else if (reached > play.toMs + play.endWithinMs) {
    std::snprintf(text, sizeof text, "heard past the end: to %.0f ms of the video, played to %.0f",
                  reached, play.toMs);
    faults.push_back(text);
  }
  return faults;
}

inline std::string Describe(const std::vector<Stretch>& stretches) {
  std::string text;
  char line[160];
  for (const Stretch& s : stretches) {
    std::snprintf(line, sizeof line,
                  "[%.0f-%.0f ms heard: video %.0f-%.0f ms, skipped %.0f, repeated %.0f] ",
                  s.startMs, s.endMs, s.fromMs, s.toMs, s.skippedMs, s.repeatedMs);
    text += line;
  }
  return text.empty() ? "nothing heard" : text;
}

}  // namespace tone_clock
