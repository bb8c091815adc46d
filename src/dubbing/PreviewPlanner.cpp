#include "dubbing/PreviewPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <tuple>

namespace preview {

bool Covers(int begin, int end, int64_t t) { return int64_t{begin} <= t && t <= int64_t{end}; }

bool ShouldMute(int64_t t, const MufflingElementMap& muffling, const AudioElementMap& clips,
                bool mutedUnderClips) {
  for (const auto& [id, m] : muffling)
    if (m && Covers(m->_begin, m->_end, t)) return true;
  if (mutedUnderClips)
    for (const auto& [id, c] : clips)
      if (c && Covers(c->_begin, c->_end, t)) return true;
  return false;
}

std::wstring SubtitleTextAt(int64_t t, const SubtitleElementMap& subtitles) {
  // The digits of begin and end side by side order the lines; the numbers and the id break the
  // ties that text alone would merge ((1, 23000) and (12, 3000) read alike).
  std::map<std::tuple<std::string, int, int, std::string>, std::wstring> shown;
  for (const auto& [id, s] : subtitles) {
    if (!s || !Covers(s->_begin, s->_end, t)) continue;
    shown[{std::to_string(s->_begin) + std::to_string(s->_end), s->_begin, s->_end, id}] = s->_text;
  }
  std::wstring text;
  for (const auto& [key, line] : shown) {
    if (!text.empty()) text += L'\n';
    text += line;
  }
  return text;
}

int AudioPlayerVolume(int setting) { return std::clamp(setting, 0, 100); }

int VideoPlayerVolume(int setting) {
  if (setting <= 0) return 0;
  return static_cast<int>(std::lround(100.0 * std::cbrt(setting / 100.0)));
}

MusicStep PlanMusic(int64_t t, const std::wstring& delayText, int64_t musicDurationMs,
                    int64_t currentMs, int musicVolume, bool videoPlaying, bool musicPlaying) {
  MusicStep step;
  int64_t delay = std::wcstol(delayText.c_str(), nullptr, 10);
  if (delay < 0) delay = 0;
  delay *= 1000;
  step.setVolume = true;
  step.volume = AudioPlayerVolume(musicVolume);
  step.play = videoPlaying && t > delay;
  if (musicDurationMs <= 0) return step;
  // Up to its delay the music waits at its start.
  const int64_t position = t > delay ? (t - delay) % musicDurationMs : 0;
  // Playing, it is left alone unless it drifted two seconds; standing, it stands where the play
  // head says, so that a play starts it from there at once, in step with the picture, rather than
  // from wherever it last stopped. Starting with the video playing (at its delay, or a tick after
  // the click), it starts where it stands unless it came a tenth late: a seek then has it decode
  // its first blocks again, which a busy machine takes longer over than the tenth.
  const int64_t allowedMs = musicPlaying   ? 1999
                            : videoPlaying ? kMusicStartsWithinMs
                                           : kMusicStandsWithinMs;
  if (std::llabs(position - currentMs) > allowedMs) {
    step.seek = true;
    step.seekTo = position;
  }
  return step;
}

int64_t MusicStopAt(int64_t t, const std::wstring& delayText, int64_t musicDurationMs,
                    int64_t videoEndMs) {
  if (musicDurationMs <= 0) return musicDurationMs;
  const int64_t delay = std::max<long>(std::wcstol(delayText.c_str(), nullptr, 10), 0) * 1000L;
  const int64_t passStart =
      t > delay ? delay + (t - delay) / musicDurationMs * musicDurationMs : delay;
  const int64_t stop = videoEndMs - passStart;
  return stop > 0 && stop < musicDurationMs ? stop : musicDurationMs;
}

std::set<std::string> ActiveClips(int64_t t, const AudioElementMap& clips) {
  std::set<std::string> active;
  for (const auto& [id, c] : clips)
    if (c && Covers(c->_begin, c->_end, t)) active.insert(id);
  return active;
}

ClipStep PlanClip(int64_t t, const AudioElementData& clip, int64_t currentMs, bool videoPlaying) {
  ClipStep step;
  step.volume = AudioPlayerVolume(clip._volume);
  const int64_t expected = t - clip._begin;
  if (std::llabs(expected - currentMs) >= 2000) {
    step.seek = true;
    step.seekTo = std::max<int64_t>(expected, 0);
  }
  step.play = videoPlaying;
  return step;
}

ClipPlayerStep PlanClipPlayer(int64_t t, const AudioElementData& clip,
                              const ClipPlayerState& player, bool videoPlaying) {
  using Stage = ClipPlayerState::Stage;
  using Action = ClipPlayerStep::Action;
  ClipPlayerStep step;
  step.volume = AudioPlayerVolume(clip._volume);
  const int64_t begin = clip._begin;
  const bool near = begin - kClipPreparedAheadMs <= t && t <= int64_t{clip._end};
  const int64_t standAt = std::clamp<int64_t>(t - begin, 0, std::max(clip._end - clip._begin, 0));
  const auto act = [&](Action action, int64_t fromMs) {
    step.action = action;
    step.fromMs = fromMs;
    return step;
  };
  switch (player.stage) {
    case Stage::kNone:
      return near ? act(Action::kPrepare, standAt) : step;
    case Stage::kPreparing:
      return step;
    case Stage::kPlaying:
      if (!videoPlaying) return near ? act(Action::kStand, standAt) : act(Action::kDrop, 0);
      // Two seconds off: the picture jumped (a seek while it plays, a skip over a stall). The
      // clip joins it where it now is, or waits for it, or is over.
      if (std::llabs(t - begin - player.currentMs) < 2000) return step;
      if (t >= begin && t <= clip._end) return act(Action::kStart, t - begin + kClipJoinLeadMs);
      return near ? act(Action::kStand, standAt) : act(Action::kDrop, 0);
    case Stage::kEnded:
      // Its player's position runs by the clock: a start that came late reads as the end before
      // its last samples are heard.
      if (videoPlaying && t >= begin)
        return t <= clip._end + kClipTailMs ? step : act(Action::kDrop, 0);
      return near ? act(Action::kStand, standAt) : act(Action::kDrop, 0);
    case Stage::kStanding:
      if (!near) return act(Action::kDrop, 0);
      if (!videoPlaying) {
        return std::llabs(player.currentMs - standAt) > kMusicStandsWithinMs
                   ? act(Action::kStand, standAt)
                   : step;
      }
      if (t < begin - kClipSetGoingAheadMs) return step;
      return act(Action::kStart, t < begin ? 0 : t - begin + kClipJoinLeadMs);
  }
  return step;
}

Rect CalcSubtitleRect(int textWidth, int textHeight, int videoWidth, int videoHeight) {
  const int w = std::min(textWidth, videoWidth);
  const int h = std::min(textHeight, videoHeight);
  Rect r;
  r.left = (videoWidth - w) / 2;
  r.right = r.left + w;
  r.bottom = videoHeight - 20;
  r.top = r.bottom - h;
  return r;
}

int OpacityFromTransparency(int transparency) {
  const int t = std::clamp(transparency, 0, 100);
  return 255 - t * 255 / 100;
}

}  // namespace preview
