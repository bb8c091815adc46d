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

// The level of one frequency in each window of `windowMs`, one starting every `stepMs`, in dB of
// full scale (a sine of amplitude a reads 20 log10(a / sqrt 2)): tells a tone apart from another
// one playing at the same time.
inline std::vector<double> ToneLevels(const std::vector<int16_t>& samples, double hz, int windowMs,
                                      int stepMs) {
  const std::size_t window = static_cast<std::size_t>(kRate) * windowMs / 1000;
  const std::size_t step = static_cast<std::size_t>(kRate) * stepMs / 1000;
  const double w = 2 * M_PI * hz / kRate;
  std::vector<double> levels;
  for (std::size_t start = 0; start + window <= samples.size(); start += step) {
    // Weighed by a Hann window, so that a louder tone an octave away does not leak in.
    double re = 0;
    double im = 0;
    double weights = 0;
    for (std::size_t i = 0; i < window; ++i) {
      const double weight =
          0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(window));
      const double x = weight * samples[start + i] / 32768.0;
      re += x * std::cos(w * static_cast<double>(i));
      im -= x * std::sin(w * static_cast<double>(i));
      weights += weight;
    }
    const double amplitude = 2 * std::sqrt(re * re + im * im) / weights;
    levels.push_back(amplitude > 0 ? 20 * std::log10(amplitude / std::sqrt(2.0)) : -200);
  }
  return levels;
}

// Clips and music beside the video's sound: steady tones at pitches of their own, each measured in
// 10-ms windows by its level, and placed on the video's clock by the rising tone heard with them.

// A tone placed on the video's time. A clip sounds from its place for its parts' lengths, one
// after the other, each at its own pitch: with two, where the second starts is the clip's middle,
// so that a clip heard late is told from one started on time from a later sample of it. The music
// is one pitch, meant to sound whenever the video's sound does.
struct Part {
  double hz = 0;
  double ms = 0;
};
struct Placed {
  std::string name;
  double placeMs = 0;
  std::vector<Part> parts;
  bool music = false;
};

// What a recording holds of one placed tone. Times in the recording are ms from its start; the
// video's are its moments by the rising tone heard at the same time.
struct ToneHeard {
  // The first and last window it was heard in; -1 when never heard.
  double firstMs = -1;
  double lastMs = -1;
  double firstVideoMs = -1;
  // A clip of two parts: the second part's first moment heard less the first part's length, the
  // clip's start as its middle tells it; -1 when the second part was never heard.
  double startByMiddleVideoMs = -1;
  // How long each part sounded.
  std::vector<double> partMs;
  // The longest silence between its first window heard and its last (the music's: and the video's
  // last sound) and the video's moment at its start.
  double holeMs = 0;
  double holeVideoMs = -1;
  // The music: how long after the video's first sound it was first heard, and how long it sounded
  // before the video's first sound and after its last.
  double startAfterVideoMs = 0;
  double beforeVideoMs = 0;
  double afterVideoMs = 0;
};

struct Soundtrack {
  std::vector<Stretch> video;
  std::vector<ToneHeard> tones;
};

constexpr int kWindowMs = 10;
// A window holds a tone when its level there is within 6 dB of the tone's loudest: the tone then
// covers half the window's weight or more, so that windows heard times their length is the tone's
// length to within half a window at each end.
constexpr double kHeardWithinDb = 6;
// A tone whose loudest level is quieter than this was not heard at all.
constexpr double kQuietDb = -60;

// The video's moment at `ms` of the recording, by its tone heard then, or carried at the video's
// pace from the nearest stretch heard; -1 when none was.
inline double VideoMsAt(const std::vector<Stretch>& video, double ms) {
  const Stretch* nearest = nullptr;
  double distance = 0;
  for (const Stretch& s : video) {
    const double d = ms < s.startMs ? s.startMs - ms : ms > s.endMs ? ms - s.endMs : 0;
    if (!nearest || d < distance) {
      nearest = &s;
      distance = d;
    }
  }
  return nearest ? nearest->fromMs + (ms - nearest->startMs) : -1;
}

namespace detail {

// Which part of the tone each window holds: the loudest part heard there, -1 for none.
inline std::vector<int> PartPerWindow(const std::vector<int16_t>& tones, const Placed& placed) {
  std::vector<int> part;
  std::vector<std::vector<double>> levels;
  for (const Part& p : placed.parts)
    levels.push_back(ToneLevels(tones, p.hz, kWindowMs, kWindowMs));
  if (levels.empty()) return part;
  part.assign(levels.front().size(), -1);
  for (std::size_t p = 0; p < levels.size(); ++p) {
    // The loudest level it kept for three windows: the step where another tone starts or stops
    // spreads over every pitch for a window or two, and must not stand for this one.
    double loudest = -200;
    for (std::size_t i = 2; i < levels[p].size(); ++i) {
      loudest = std::max(loudest, std::min({levels[p][i - 2], levels[p][i - 1], levels[p][i]}));
    }
    if (loudest < kQuietDb) continue;
    for (std::size_t i = 0; i < part.size(); ++i) {
      if (levels[p][i] < loudest - kHeardWithinDb) continue;
      if (part[i] < 0 || levels[p][i] > levels[static_cast<std::size_t>(part[i])][i])
        part[i] = static_cast<int>(p);
    }
  }
  return part;
}

inline ToneHeard Measure(const std::vector<int>& part, const Placed& placed,
                         const std::vector<Stretch>& video) {
  ToneHeard heard;
  heard.partMs.assign(placed.parts.size(), 0);
  const double videoFrom = video.empty() ? 0 : video.front().startMs;
  const double videoTo = video.empty() ? 0 : video.back().endMs;
  // A run of silent windows from `silentFrom` (ms), where one is open.
  double silentFrom = -1;
  const auto closeHole = [&](double at) {
    if (silentFrom >= 0 && at - silentFrom > heard.holeMs) {
      heard.holeMs = at - silentFrom;
      heard.holeVideoMs = tone_clock::VideoMsAt(video, silentFrom);
    }
    silentFrom = -1;
  };
  for (std::size_t i = 0; i < part.size(); ++i) {
    const double at = static_cast<double>(i) * kWindowMs;
    const double centre = at + kWindowMs / 2.0;
    const bool whileVideo = centre >= videoFrom && centre <= videoTo;
    if (part[i] < 0) {
      if (silentFrom < 0 && heard.firstMs >= 0 && (whileVideo || !placed.music)) silentFrom = at;
      continue;
    }
    if (placed.music) {
      if (centre < videoFrom) heard.beforeVideoMs += kWindowMs;
      if (centre > videoTo) heard.afterVideoMs += kWindowMs;
      closeHole(std::clamp(at, videoFrom, videoTo));
    } else {
      closeHole(at);
    }
    if (heard.firstMs < 0) heard.firstMs = at;
    heard.lastMs = at + kWindowMs;
    heard.partMs[static_cast<std::size_t>(part[i])] += kWindowMs;
    if (part[i] == 1 && heard.startByMiddleVideoMs < 0)
      heard.startByMiddleVideoMs = tone_clock::VideoMsAt(video, at) - placed.parts[0].ms;
  }
  if (placed.music) closeHole(videoTo);
  heard.startAfterVideoMs = heard.firstMs - videoFrom;
  heard.firstVideoMs = heard.firstMs < 0 ? -1 : tone_clock::VideoMsAt(video, heard.firstMs);
  return heard;
}

}  // namespace detail

// `clock`: the channel that holds the video's rising tone alone; `tones`: the one the clips and
// the music sound in.
inline Soundtrack Analyse(const std::vector<int16_t>& clock, const std::vector<int16_t>& tones,
                          const std::vector<Placed>& placed) {
  Soundtrack track{Stretches(clock), {}};
  for (const Placed& p : placed)
    track.tones.push_back(detail::Measure(detail::PartPerWindow(tones, p), p, track.video));
  return track;
}

// How far what was heard may stand from what was placed.
struct Allowances {
  // A clip's first moment heard, and its middle, from its place on the video's clock.
  double startWithinMs = 20;
  // A clip's part heard longer or shorter than it is.
  double lengthWithinMs = 20;
  // The longest silence inside a clip, and in the music while the video sounds.
  double holeWithinMs = 20;
  // The music heard before the video's first sound or after its last.
  double besideVideoWithinMs = 50;
  // How much of a clip's start the recording may miss although it was played (the sink's monitor
  // records what the sink renders; a stream that joins is rendered over what it already rendered
  // ahead, up to the sink's latency): allowed to the first moment heard and the first part's
  // length, not to its middle.
  double unrecordedStartMs = 0;
};

inline std::string Describe(const Placed& placed, const ToneHeard& heard) {
  char text[240];
  if (heard.firstMs < 0) return placed.name + ": never heard";
  std::string parts;
  for (std::size_t p = 0; p < heard.partMs.size(); ++p)
    parts += (p ? "+" : "") + std::to_string(static_cast<int>(heard.partMs[p]));
  if (placed.music) {
    std::snprintf(text, sizeof text,
                  "%s: heard %.0f-%.0f ms of the recording (%s ms), first %.0f ms %s the "
                  "video's sound, %.0f ms before it, %.0f ms after it, longest hole %.0f ms at "
                  "%.0f ms of the video",
                  placed.name.c_str(), heard.firstMs, heard.lastMs, parts.c_str(),
                  std::fabs(heard.startAfterVideoMs),
                  heard.startAfterVideoMs < 0 ? "before" : "after", heard.beforeVideoMs,
                  heard.afterVideoMs, heard.holeMs, heard.holeVideoMs);
  } else {
    std::snprintf(text, sizeof text,
                  "%s: placed at %.0f ms, first heard at %.0f ms of the video (%.0f ms of the "
                  "recording), its start by its middle %.0f, heard %s ms, longest hole %.0f ms",
                  placed.name.c_str(), placed.placeMs, heard.firstVideoMs, heard.firstMs,
                  heard.startByMiddleVideoMs, parts.c_str(), heard.holeMs);
  }
  return text;
}

// The faults of a tone heard in a play from `fromMs` of the video to `toMs`, each with what was
// measured; none when it sounded at its place, whole, without a hole.
inline std::vector<std::string> Faults(const Placed& placed, const ToneHeard& heard,
                                       const Allowances& within, double fromMs, double toMs) {
  std::vector<std::string> faults;
  char text[200];
  double length = 0;
  for (const Part& p : placed.parts) length += p.ms;
  if (!placed.music && (placed.placeMs + length <= fromMs || placed.placeMs >= toMs)) {
    if (heard.firstMs < 0) return {};
    return {placed.name + ": heard although the play did not reach it; " + Describe(placed, heard)};
  }
  if (heard.firstMs < 0) return {placed.name + ": never heard"};
  if (heard.holeMs > within.holeWithinMs) {
    std::snprintf(text, sizeof text, "%s: a hole of %.0f ms at %.0f ms of the video",
                  placed.name.c_str(), heard.holeMs, heard.holeVideoMs);
    faults.push_back(text);
  }
  if (placed.music) {
    if (heard.startAfterVideoMs > within.startWithinMs + within.unrecordedStartMs) {
      std::snprintf(text, sizeof text, "%s: first heard %.0f ms after the video's sound started",
                    placed.name.c_str(), heard.startAfterVideoMs);
      faults.push_back(text);
    }
    for (const auto& [ms, where] :
         {std::pair{heard.beforeVideoMs, "before the video's sound started"},
          std::pair{heard.afterVideoMs, "after the video's sound ended"}}) {
      if (ms <= within.besideVideoWithinMs) continue;
      std::snprintf(text, sizeof text, "%s: sounded %.0f ms %s", placed.name.c_str(), ms, where);
      faults.push_back(text);
    }
    return faults;
  }
  const double due = std::max(placed.placeMs, fromMs);
  const double late = heard.firstVideoMs - due;
  if (late > within.startWithinMs + within.unrecordedStartMs || late < -within.startWithinMs) {
    std::snprintf(
        text, sizeof text, "%s: first heard at %.0f ms of the video, due at %.0f (%.0f ms %s)",
        placed.name.c_str(), heard.firstVideoMs, due, std::fabs(late), late > 0 ? "late" : "early");
    faults.push_back(text);
  }
  // The middle tells where the clip stands only in a play that went through it.
  const double middle = placed.placeMs + (placed.parts.empty() ? 0 : placed.parts[0].ms);
  if (placed.parts.size() > 1 && middle > fromMs && middle + within.lengthWithinMs < toMs) {
    const double off = heard.startByMiddleVideoMs - placed.placeMs;
    if (heard.startByMiddleVideoMs < 0) {
      faults.push_back(placed.name + ": its second part never heard");
    } else if (std::fabs(off) > within.startWithinMs) {
      std::snprintf(text, sizeof text,
                    "%s: its middle heard at %.0f ms of the video, due at %.0f (%.0f ms %s)",
                    placed.name.c_str(), heard.startByMiddleVideoMs + placed.parts[0].ms,
                    placed.placeMs + placed.parts[0].ms, std::fabs(off),
                    off > 0 ? "late" : "early");
      faults.push_back(text);
    }
  }
  double partFrom = placed.placeMs;
  for (std::size_t p = 0; p < placed.parts.size(); ++p) {
    const double partTo = partFrom + placed.parts[p].ms;
    const double expected = std::max(0.0, std::min(partTo, toMs) - std::max(partFrom, fromMs));
    const double shortWithin = within.lengthWithinMs + (p == 0 ? within.unrecordedStartMs : 0);
    const double got = heard.partMs[p];
    if (got < expected - shortWithin || got > expected + within.lengthWithinMs) {
      std::snprintf(text, sizeof text, "%s: its part at %.0f Hz heard %.0f of %.0f ms",
                    placed.name.c_str(), placed.parts[p].hz, got, expected);
      faults.push_back(text);
    }
    partFrom = partTo;
  }
  return faults;
}

}  // namespace tone_clock
