#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <string>

#include "mediafile/IJdMedia.h"

// Audio-only playback of one media file through a GStreamer playbin with its video and text
// branches switched off. Opening reads only the headers (most files are opened for their
// duration and never played) and readies the output; the playbin is built on first use.
// Used on one thread; GStreamer's own threads never call back into it: ends and failures are
// picked up from the bus whenever the caller asks for positions.
class CJdMediaPlayer final : public IJdMediaPlayback {
 public:
  // BuildGraph results.
  static constexpr int kGraphFailed = -1;
  static constexpr int kCannotRender = -2;
  static constexpr int kNoAudio = -3;

  CJdMediaPlayer() = default;
  CJdMediaPlayer(const CJdMediaPlayer&) = delete;
  CJdMediaPlayer& operator=(const CJdMediaPlayer&) = delete;

  // Reads the file's headers and opens the output, so the duration is known and the file is
  // known to be playable when this returns 0.
  int BuildGraph(const std::wstring& path);

  void Release() override;
  int Play() override;
  int Pause() override;
  int Stop() override;
  int SetPlayRange(int32_t start, int32_t stop) override;
  int SetStopPosition(int32_t stop) override;
  int GetPositions(int32_t* current, int32_t* stop) override;
  int Seek(int32_t position) override;
  int SetVolume(int volume) override;
  int GetVolume() override;
  int SetRate(double rate) override;
  double GetRate() override;
  int Reserved(uint32_t value) override;
  int PlayFrom(int32_t position, int64_t monotonicUs) override;

 private:
  ~CJdMediaPlayer() override;

  int OpenOutput();
  // Has the sound server hold more than the output's default ahead.
  void DeepenOutput();
  // The output's own sinks (the auto sink's choice, or the sink itself).
  void ForEachOutputSink(void (*apply)(GstElement* sink));
  bool UseSilentOutput();
  // The playbin over the output, prerolled; 0 or the failure.
  int BuildPipeline();
  // Has the prerolled playbin's output played in silence a moment, and paused at the start.
  void SettleOutput();
  GstClock* OutputClock() const;
  // Notes the output's clock as the playbin stands paused.
  void NoteStanding();
  bool OutputPlacesByStream();
  // The base time that has a start set going by PlayFrom heard at `due`.
  GstClockTime StartOnStream(GstClockTime due, GstClockTime now);
  bool OutputRanWhileStanding();
  // The output's stream at the sound server made anew, where the file stands.
  void RenewStream();
  void DropPipeline();
  bool EnsurePipeline();
  int WaitForPreroll();
  void PollBus();
  // A failure read from the bus: the output's (the sound server went away) or the file's.
  void Failed(GstMessage* message);
  // The playbin over a new output, at the place the lost one stood.
  bool ReopenOutput();
  bool QueryDurationMs(int32_t* ms) const;
  int32_t CurrentMs();
  bool SendSeek(double rate, GstSeekType startType, int32_t startMs, GstSeekType stopType,
                int32_t stopMs);

  std::string _uri;
  // The output, opened (READY) when the file was opened; handed to the playbin.
  GstElement* _sink = nullptr;
  int32_t _probedDuration = -1;
  GstElement* _pipeline = nullptr;
  GstBus* _bus = nullptr;
  long _level = 0;
  double _rate = 1.0;
  // The stop position a caller set; until then the stop is the media's duration.
  int32_t _stop = 0;
  bool _stopSet = false;
  // End of stream (until the next seek) or a failure while playing (for good): the position
  // then reads as the stop position, which is how the preview player learns that it is over.
  bool _ended = false;
  bool _failed = false;
  // The output is our own silent one, which keeps real time.
  bool _silent = false;
  // The output is one the caller named (QVMEDIA_AUDIO_SINK): not a sound server's stream.
  bool _namedOutput = false;
  // The output failed while playing (the sound server went away or restarted): the next play
  // opens it again where it stood, and keeps doing so while only the silent one can be had.
  bool _outputLost = false;
  int32_t _lastPosition = 0;
  // PlayFrom set the playbin on the system's clock; Play gives it its output's again.
  bool _onSystemClock = false;
  // The output's clock when the playbin last stood paused; none while it plays.
  GstClockTime _stoodAt = GST_CLOCK_TIME_NONE;
  // On the output's input: places a start set going by PlayFrom once the output's stream is made.
  gulong _streamStartProbe = 0;
  // The end reached the output while it was settled; set on the streaming thread.
  gint _settleEnded = 0;
};
