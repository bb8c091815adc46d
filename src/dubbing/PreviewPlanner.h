#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "dubbing/TimeAxisElementData.h"

// What the dubbing preview does at one moment of the video, without players: the page's tick
// asks these and steers the video player, the music player and the clip players by the answers.
namespace preview {

// begin <= t <= end, both ends included.
bool Covers(int begin, int end, int64_t t);

// Muted by a segment, or (with the option) by a clip that plays.
bool ShouldMute(int64_t t, const MufflingElementMap& muffling, const AudioElementMap& clips,
                bool mutedUnderClips);

// The texts of the subtitles that cover t, joined by line feeds, ordered by the text of their
// begin followed by their end. Every covering subtitle shows: the export burns each of them too.
std::wstring SubtitleTextAt(int64_t t, const SubtitleElementMap& subtitles);

// The players' volumes that give a source the loudness the export gives it: the export
// multiplies a source by its setting / 100 (50 is -6 dB).
// The clip and music players take 0..100 as that share of the source's amplitude; their scale
// ends at the source's own level, so a setting above 100 plays at 100.
int AudioPlayerVolume(int setting);
// libvlc's audio output turns its volume v into a gain of (v / 100)^3, so the video's player
// gets 100 * cbrt(setting / 100) (50 becomes 79).
int VideoPlayerVolume(int setting);

struct MusicStep {
  bool play = false;  // false: pause
  bool seek = false;
  int64_t seekTo = 0;
  bool setVolume = false;
  int volume = 0;
};

// How far from the play head's place a music that is not playing may stand while the video is
// paused, and start while it plays.
constexpr int64_t kMusicStandsWithinMs = 10;
constexpr int64_t kMusicStartsWithinMs = 100;

// The delay is the edit's whole seconds (a negative one counts as 0, as the export reads it);
// the music loops over its duration; a music of unknown length plays once without seeks.
MusicStep PlanMusic(int64_t t, const std::wstring& delayText, int64_t musicDurationMs,
                    int64_t currentMs, int musicVolume, bool videoPlaying, bool musicPlaying);

// Where the music stops in the pass over it that plays at t: where the picture ends, when that
// falls in this pass, else its own end. The stop is set in its player ahead, so that it ends with
// the picture's sound on its own clock rather than at the window's report of the end, which came
// 190-470 ms after.
int64_t MusicStopAt(int64_t t, const std::wstring& delayText, int64_t musicDurationMs,
                    int64_t videoEndMs);

struct ClipStep {
  int volume = 50;
  bool seek = false;
  int64_t seekTo = 0;
  bool play = false;
};

// The clips that cover t.
std::set<std::string> ActiveClips(int64_t t, const AudioElementMap& clips);

ClipStep PlanClip(int64_t t, const AudioElementData& clip, int64_t currentMs, bool videoPlaying);

// A clip's player is made ready (opened and prerolled, off the window's thread) this long before
// the play head reaches the clip, and set going this long before, to be heard from its first
// sample when the picture's sound is at its place: making a player takes a second and more on a
// busy machine, and the window's ticks come late there.
constexpr int64_t kClipPreparedAheadMs = 3000;
constexpr int64_t kClipSetGoingAheadMs = 1000;
// A play started inside a clip joins it this far on from where the picture's sound is heard: its
// player needs that long to decode and hand its first samples to the sound server.
constexpr int64_t kClipJoinLeadMs = 300;
// An ended clip's player is let go this long after the clip's range, not at once.
constexpr int64_t kClipTailMs = 1000;

// A clip's player as the page has it.
struct ClipPlayerState {
  enum class Stage { kNone, kPreparing, kStanding, kPlaying, kEnded };
  Stage stage = Stage::kNone;
  int64_t currentMs = 0;
};

struct ClipPlayerStep {
  enum class Action {
    kKeep,
    kPrepare,  // make a player standing at `fromMs`
    kStand,    // pause it (it may have played) and have it stand at `fromMs`
    kStart,    // play from `fromMs`, heard when the picture is at the clip's begin + `fromMs`
    kDrop,     // stop and let go of its player
  };
  Action action = Action::kKeep;
  int64_t fromMs = 0;
  int volume = 50;
};

// Once set going, a clip plays to its own end with the picture playing: the play head leaving the
// clip's range does not cut it (its player's sound comes a little after the head). A pause, a
// seek or the video's end come here with the video not playing, and stop it.
ClipPlayerStep PlanClipPlayer(int64_t t, const AudioElementData& clip,
                              const ClipPlayerState& player, bool videoPlaying);

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// The text centred with its bottom 20 px above the video's bottom, as the export's style puts it.
Rect CalcSubtitleRect(int textWidth, int textHeight, int videoWidth, int videoHeight);

// 255 opaque ... 0 invisible, from the transparency 0 ... 100.
int OpacityFromTransparency(int transparency);

}  // namespace preview
