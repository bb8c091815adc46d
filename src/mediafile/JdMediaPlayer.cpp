#include "mediafile/JdMediaPlayer.h"

#include <cmath>
#include <cstdlib>

#include "mediafile/GstRuntime.h"
#include "mediafile/MediaProbe.h"
#include "mediafile/MediaUnits.h"

namespace {

using qvmedia::MillisecondsToNanoseconds;
using qvmedia::NanosecondsToMilliseconds;

// playbin's GstPlayFlags: audio only, volume applied in software so it works on every sink.
constexpr int kPlayFlagAudio = 1 << 1;
constexpr int kPlayFlagSoftVolume = 1 << 4;

// A file that has not prerolled by then never will; the open fails instead of hanging.
constexpr GstClockTime kPrerollTimeout = 10 * GST_SECOND;

// Settling the output plays it in silence until the sound server has played this much of it:
// a stream corked before the server has started it keeps the clock running. A file shorter than
// that ends first, and a sink that never plays holds the caller no longer than the time-out.
constexpr gint64 kSettledNs = 10 * GST_MSECOND;
constexpr gint64 kSettleTimeoutUs = 2 * G_USEC_PER_SEC;
// How far the output's clock may have gone while the playbin stood paused before a play makes the
// output anew.
constexpr GstClockTime kStandingDriftNs = 20 * GST_MSECOND;
// What the output has the sound server hold ahead, and the share it writes at a time. The default
// fifth of a second ran dry beside a busy machine, whose streaming thread went unscheduled for
// longer, and the music had holes of 40-150 ms while the picture's sound, written a second and
// more ahead, ran on. A pause is silent at once all the same (the server's stream is corked) and
// a seek drops what is held (flushed); a change of level reaches the ear this much later.
constexpr gint64 kOutputAheadUs = 1000000;
constexpr gint64 kOutputShareUs = 20000;

// Selects the audio output, as a pipeline fragment ("fakesink sync=true" for machines without a
// sound card). Unset: playbin picks the system's sink.
constexpr const char* kAudioSinkVariable = "QVMEDIA_AUDIO_SINK";

// Only these messages are ever read; the rest would pile up on a bus nobody watches.
GstBusSyncReply KeepUsefulMessages(GstBus*, GstMessage* message, gpointer) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
    case GST_MESSAGE_ERROR:
    case GST_MESSAGE_ASYNC_DONE:
      return GST_BUS_PASS;
    default:
      return GST_BUS_DROP;
  }
}

// An error raised by a sink, or inside the sink bin, means the output device is the problem,
// not the file. The pipeline itself counts as a sink (it holds one), so the walk stops below it.
bool RaisedByOutput(GstMessage* message, GstElement* pipeline) {
  for (GstObject* object = GST_MESSAGE_SRC(message); object && object != GST_OBJECT(pipeline);
       object = GST_OBJECT_PARENT(object)) {
    if (GST_IS_ELEMENT(object) && GST_OBJECT_FLAG_IS_SET(object, GST_ELEMENT_FLAG_SINK)) {
      return true;
    }
  }
  return false;
}

// autoaudiosink found no device it could open and stands in with a fake sink of its own. How
// that one keeps time is the auto sink's business (and has changed between releases); a sink
// that does not wait for the clock plays a file to its end in a fraction of a second.
bool FoundNoDevice(GstElement* autoSink) {
  if (!GST_IS_BIN(autoSink)) return false;
  bool fake = false;
  GstIterator* kids = gst_bin_iterate_sinks(GST_BIN(autoSink));
  GValue kid = G_VALUE_INIT;
  while (gst_iterator_next(kids, &kid) == GST_ITERATOR_OK) {
    GstElementFactory* factory = gst_element_get_factory(GST_ELEMENT(g_value_get_object(&kid)));
    if (factory && g_strcmp0(GST_OBJECT_NAME(factory), "fakesink") == 0) fake = true;
    g_value_reset(&kid);
  }
  g_value_unset(&kid);
  gst_iterator_free(kids);
  return fake;
}

// Notes the end reaching the output.
GstPadProbeReturn NoteEnd(GstPad*, GstPadProbeInfo* info, gpointer ended) {
  if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
    g_atomic_int_set(static_cast<gint*>(ended), 1);
  }
  return GST_PAD_PROBE_OK;
}

// A start to place once the output's stream is made; `placed` once it was.
struct StreamStart {
  GstElement* pipeline;
  GstClockTime due;
  bool placed = false;
};

GstClockTime SystemNow() {
  GstClock* system = gst_system_clock_obtain();
  const GstClockTime now = gst_clock_get_time(system);
  gst_object_unref(system);
  return now;
}

// Halfway between now and the instant: see CJdMediaPlayer::PlayFrom.
GstClockTime HalfwayTo(GstClockTime due, GstClockTime now) {
  return due > now ? now + (due - now) / 2 : due;
}

// The output makes its stream as the format reaches it, on the streaming thread, before the
// pipeline's state change hands the base time down.
GstPadProbeReturn PlaceStartOnStream(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* start = static_cast<StreamStart*>(data);
  if (start->placed || GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_CAPS)
    return GST_PAD_PROBE_OK;
  start->placed = true;
  gst_element_set_base_time(start->pipeline, HalfwayTo(start->due, SystemNow()));
  return GST_PAD_PROBE_OK;
}

}  // namespace

CJdMediaPlayer::~CJdMediaPlayer() {
  if (_pipeline) {
    // NULL joins every streaming thread, so nothing of this object is used after it.
    gst_element_set_state(_pipeline, GST_STATE_NULL);
    gst_object_unref(_pipeline);
  }
  if (_bus) gst_object_unref(_bus);
  if (_sink) {
    gst_element_set_state(_sink, GST_STATE_NULL);
    gst_object_unref(_sink);
  }
}

void CJdMediaPlayer::Release() { delete this; }

int CJdMediaPlayer::BuildGraph(const std::wstring& path) {
  if (!qvmedia::EnsureGstreamer()) return kGraphFailed;
  const std::string utf8 = qvmedia::PathToUtf8(path.c_str());
  gchar* uri = utf8.empty() ? nullptr : gst_filename_to_uri(utf8.c_str(), nullptr);
  if (!uri) return kCannotRender;
  _uri = uri;
  g_free(uri);

  const qvmedia::ProbeResult probe = qvmedia::ProbeAudio(utf8);
  switch (probe.outcome) {
    case qvmedia::ProbeResult::kAudio:
      break;
    case qvmedia::ProbeResult::kNoAudio:
      return kNoAudio;
    case qvmedia::ProbeResult::kCannotRender:
      return kCannotRender;
    default:
      return kGraphFailed;
  }
  _probedDuration = probe.durationMs;
  return OpenOutput();
}

// An output that cannot be opened means no audio can be played, whatever the file holds; the
// opened sink is what the playbin plays into later.
int CJdMediaPlayer::OpenOutput() {
  const char* sinkDescription = std::getenv(kAudioSinkVariable);
  _namedOutput = sinkDescription && *sinkDescription;
  if (_namedOutput) {
    _sink = gst_parse_bin_from_description(sinkDescription, TRUE, nullptr);
  } else {
    _sink = gst_element_factory_make("autoaudiosink", nullptr);
  }
  if (!_sink) return kGraphFailed;
  gst_object_ref_sink(_sink);
  if (gst_element_set_state(_sink, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) return kNoAudio;
  if (!(sinkDescription && *sinkDescription) && FoundNoDevice(_sink)) {
    return UseSilentOutput() ? 0 : kGraphFailed;
  }
  DeepenOutput();
  return 0;
}

// The auto sink made its real one on the way to READY.
void CJdMediaPlayer::ForEachOutputSink(void (*apply)(GstElement* sink)) {
  if (!GST_IS_BIN(_sink)) {
    apply(_sink);
    return;
  }
  GstIterator* kids = gst_bin_iterate_sinks(GST_BIN(_sink));
  GValue kid = G_VALUE_INIT;
  while (gst_iterator_next(kids, &kid) == GST_ITERATOR_OK) {
    apply(GST_ELEMENT(g_value_get_object(&kid)));
    g_value_reset(&kid);
  }
  g_value_unset(&kid);
  gst_iterator_free(kids);
}

// The amounts count from the output's next start.
void CJdMediaPlayer::DeepenOutput() {
  ForEachOutputSink([](GstElement* sink) {
    GObjectClass* type = G_OBJECT_GET_CLASS(sink);
    if (g_object_class_find_property(type, "buffer-time") &&
        g_object_class_find_property(type, "latency-time")) {
      g_object_set(sink, "buffer-time", kOutputAheadUs, "latency-time", kOutputShareUs, nullptr);
    }
  });
}

// Without a sound device, or with one that will not take the file, it still plays in real
// time, silently, so that the progress and the end come when they would with sound.
bool CJdMediaPlayer::UseSilentOutput() {
  if (_sink) {
    gst_element_set_state(_sink, GST_STATE_NULL);
    gst_object_unref(_sink);
  }
  _streamStartProbe = 0;
  _silent = true;
  _sink = gst_element_factory_make("fakesink", nullptr);
  if (!_sink) return false;
  gst_object_ref_sink(_sink);
  g_object_set(_sink, "sync", TRUE, nullptr);
  return gst_element_set_state(_sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
}

int CJdMediaPlayer::BuildPipeline() {
  _pipeline = gst_element_factory_make("playbin", nullptr);
  if (!_pipeline) return kGraphFailed;
  gst_object_ref_sink(_pipeline);
  _bus = gst_element_get_bus(_pipeline);
  gst_bus_set_sync_handler(_bus, KeepUsefulMessages, nullptr, nullptr);
  // Silent until its output has settled: the block it prerolls with is played then. Only a sound
  // server's stream has a time that runs on while it stands; a named output (a file, say) would
  // keep the silent moment as part of what it was given.
  const bool settles = !_silent && !_namedOutput;
  g_object_set(_pipeline, "audio-sink", _sink, "uri", _uri.c_str(), "flags",
               kPlayFlagAudio | kPlayFlagSoftVolume, "volume",
               settles ? 0.0 : qvmedia::LevelToAmplitude(_level), nullptr);
  const int prerolled = WaitForPreroll();
  if (prerolled == 0 && settles) SettleOutput();
  return prerolled;
}

// A play's first samples are written as far into the sound server's stream as the sink's clock,
// the server's time of the stream, has gone. That time is meant to stand while the stream is
// corked, but from the stream's making it runs on until the server has played some of it: music
// chosen and played a second and a half later was heard a second and a half after the click, once
// the server had played the silence up to there, and from its start. Played in silence until the
// server has played a little, and paused again, the stream is corked by the sink itself, and its
// time then stands (mostly: see OutputRanWhileStanding).
void CJdMediaPlayer::SettleOutput() {
  GstPad* pad = gst_element_get_static_pad(_sink, "sink");
  if (!pad) return;
  g_atomic_int_set(&_settleEnded, 0);
  const gulong probe =
      gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, NoteEnd, &_settleEnded, nullptr);
  if (gst_element_set_state(_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE) {
    const gint64 until = g_get_monotonic_time() + kSettleTimeoutUs;
    gint64 played = 0;
    while (
        (!gst_element_query_position(_pipeline, GST_FORMAT_TIME, &played) || played < kSettledNs) &&
        !g_atomic_int_get(&_settleEnded) && g_get_monotonic_time() < until) {
      g_usleep(1000);
    }
  }
  gst_element_set_state(_pipeline, GST_STATE_PAUSED);
  NoteStanding();
  gst_pad_remove_probe(pad, probe);
  gst_object_unref(pad);
  // Back to the start at its level, prerolled anew, and what the silent moment left in the
  // stream dropped.
  g_object_set(_pipeline, "volume", qvmedia::LevelToAmplitude(_level), nullptr);
  SendSeek(_rate, GST_SEEK_TYPE_SET, 0, GST_SEEK_TYPE_NONE, 0);
  gst_element_get_state(_pipeline, nullptr, nullptr, kPrerollTimeout);
}

void CJdMediaPlayer::DropPipeline() {
  gst_element_set_state(_pipeline, GST_STATE_NULL);
  gst_object_unref(_pipeline);
  _pipeline = nullptr;
  gst_object_unref(_bus);
  _bus = nullptr;
}

// A pipeline that fails to build now counts as a failure while playing: the position reads as
// the stop position and the preview ends.
bool CJdMediaPlayer::EnsurePipeline() {
  if (_pipeline && _outputLost && !_failed) return ReopenOutput();
  if (_pipeline) return !_failed;
  if (_failed || !_sink) return false;
  int built = BuildPipeline();
  // The output opened but refused to play: a sound server that has no device to play on, say.
  if (built == kNoAudio && !_silent) {
    DropPipeline();
    built = UseSilentOutput() ? BuildPipeline() : kNoAudio;
  }
  if (built != 0) _failed = true;
  return !_failed;
}

int CJdMediaPlayer::WaitForPreroll() {
  const GstStateChangeReturn change = gst_element_set_state(_pipeline, GST_STATE_PAUSED);
  if (change == GST_STATE_CHANGE_NO_PREROLL) return 0;
  // A refused state change has already posted its error, if it posts one at all.
  GstMessage* message = gst_bus_timed_pop_filtered(
      _bus, change == GST_STATE_CHANGE_FAILURE ? 0 : kPrerollTimeout,
      static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR));
  if (!message) return kCannotRender;
  int result = 0;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    result = RaisedByOutput(message, _pipeline) ? kNoAudio : kCannotRender;
  }
  gst_message_unref(message);
  return result;
}

void CJdMediaPlayer::PollBus() {
  while (GstMessage* message = gst_bus_pop(_bus)) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_EOS) _ended = true;
    if (type == GST_MESSAGE_ERROR) Failed(message);
    gst_message_unref(message);
  }
}

void CJdMediaPlayer::Failed(GstMessage* message) {
  // A desktop's sound server restarts when its devices change: its streams fail, and the file
  // plays again once the output is opened anew.
  if (!_silent && RaisedByOutput(message, _pipeline)) {
    _outputLost = true;
  } else {
    _failed = true;
  }
}

bool CJdMediaPlayer::ReopenOutput() {
  const int32_t position = _lastPosition;
  DropPipeline();
  gst_element_set_state(_sink, GST_STATE_NULL);
  gst_object_unref(_sink);
  _sink = nullptr;
  _streamStartProbe = 0;
  _silent = false;
  _ended = false;
  // No server yet: this play keeps real time silently, and the next one asks again.
  _outputLost = false;
  if (OpenOutput() != 0 && !UseSilentOutput()) {
    _failed = true;
    return false;
  }
  _outputLost = _silent;
  if (BuildPipeline() != 0) {
    DropPipeline();
    _failed = true;
    return false;
  }
  const GstSeekType stopType = _stopSet ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
  SendSeek(_rate, GST_SEEK_TYPE_SET, position, stopType, _stop);
  return !_failed;
}

bool CJdMediaPlayer::QueryDurationMs(int32_t* ms) const {
  gint64 duration = 0;
  if (!gst_element_query_duration(_pipeline, GST_FORMAT_TIME, &duration) || duration < 0) {
    return false;
  }
  *ms = NanosecondsToMilliseconds(duration);
  return true;
}

int32_t CJdMediaPlayer::CurrentMs() {
  // Right after a flushing seek the sinks cannot answer yet; the last known position stands.
  gint64 position = 0;
  if (gst_element_query_position(_pipeline, GST_FORMAT_TIME, &position) && position >= 0) {
    _lastPosition = NanosecondsToMilliseconds(position);
  }
  return _lastPosition;
}

bool CJdMediaPlayer::SendSeek(double rate, GstSeekType startType, int32_t startMs,
                              GstSeekType stopType, int32_t stopMs) {
  GstEvent* seek = gst_event_new_seek(
      rate, GST_FORMAT_TIME,
      static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), startType,
      MillisecondsToNanoseconds(startMs), stopType, MillisecondsToNanoseconds(stopMs));
  const guint32 seqnum = gst_event_get_seqnum(seek);
  PollBus();
  if (!gst_element_send_event(_pipeline, seek)) return false;
  // The flush has run when the seek returns; an end still queued is from before it, unless it
  // carries this seek's number (a seek onto the very end finishes at once).
  bool ended = false;
  while (GstMessage* message = gst_bus_pop(_bus)) {
    const GstMessageType type = GST_MESSAGE_TYPE(message);
    if (type == GST_MESSAGE_ERROR) Failed(message);
    if (type == GST_MESSAGE_EOS && gst_message_get_seqnum(message) == seqnum) ended = true;
    gst_message_unref(message);
  }
  _ended = ended;
  if (startType == GST_SEEK_TYPE_SET) _lastPosition = startMs;
  return true;
}

// The output's own clock, the sound server's time of its stream (nullptr when the pipeline runs
// on the system's, as the silent output has it).
GstClock* CJdMediaPlayer::OutputClock() const {
  GstClock* clock = gst_element_get_clock(_pipeline);
  if (!clock) return nullptr;
  GstClock* system = gst_system_clock_obtain();
  const bool own = clock != system;
  gst_object_unref(system);
  if (own) return clock;
  gst_object_unref(clock);
  return nullptr;
}

void CJdMediaPlayer::NoteStanding() {
  GstClock* clock = OutputClock();
  _stoodAt = clock ? gst_clock_get_time(clock) : GST_CLOCK_TIME_NONE;
  if (clock) gst_object_unref(clock);
}

// The server's time of a corked stream may still run on after a flush, as when the music is
// sought while it stands and the server has nothing else to play, and the play that follows would
// again be heard as late as the music stood.
bool CJdMediaPlayer::OutputRanWhileStanding() {
  if (!GST_CLOCK_TIME_IS_VALID(_stoodAt)) return false;
  GstClock* clock = OutputClock();
  if (!clock) return false;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  return GST_CLOCK_TIME_IS_VALID(now) && now > _stoodAt + kStandingDriftNs;
}

// Made anew where the file stands, the stream's time starts at the play: making it costs the
// server's answer, a few milliseconds, and the sink prerolls again on the blocks decoded from
// there.
void CJdMediaPlayer::RenewStream() {
  const int32_t position = CurrentMs();
  gst_element_set_state(_sink, GST_STATE_READY);
  gst_element_set_state(_sink, GST_STATE_PAUSED);
  const GstSeekType stopType = _stopSet ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
  SendSeek(_rate, GST_SEEK_TYPE_SET, position, stopType, _stop);
}

int CJdMediaPlayer::Play() {
  if (!EnsurePipeline()) return 0;
  if (_onSystemClock) {
    // Back on the output's clock, running from where it stands.
    gst_element_set_state(_pipeline, GST_STATE_PAUSED);
    gst_pipeline_auto_clock(GST_PIPELINE(_pipeline));
    gst_element_set_start_time(_pipeline, 0);
    _onSystemClock = false;
    SendSeek(_rate, GST_SEEK_TYPE_SET, CurrentMs(),
             _stopSet ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, _stop);
  }
  if (OutputRanWhileStanding()) RenewStream();
  _stoodAt = GST_CLOCK_TIME_NONE;
  gst_element_set_state(_pipeline, GST_STATE_PLAYING);
  return 0;
}

// Whether the output is a sound server's sink, placing samples by its stream's time.
bool CJdMediaPlayer::OutputPlacesByStream() {
  static bool streamed;
  streamed = false;
  ForEachOutputSink([](GstElement* sink) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "slave-method")) streamed = true;
  });
  return streamed;
}

// The output places the first sample by its stream's time as the stream starts, taking it for
// where the server is in the stream; but a stream made anew (nothing of it heard yet) has that
// time run on from its making while it waits for its start, and the first sample was heard as
// late as the wait: a second when set going that far ahead. Started halfway from the stream's
// making to the instant, the time it counted by the start is as much as is left to the instant.
// The stream is made as the sink prerolls, a few hundredths later beside a busy machine: the start
// is placed again then. Without a stream of the server's (the silent output) the samples are
// placed by the clock alone.
GstClockTime CJdMediaPlayer::StartOnStream(GstClockTime due, GstClockTime now) {
  if (_silent || !OutputPlacesByStream() || due <= now) return due;
  if (GstPad* pad = gst_element_get_static_pad(_sink, "sink")) {
    if (_streamStartProbe != 0) gst_pad_remove_probe(pad, _streamStartProbe);
    _streamStartProbe =
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, PlaceStartOnStream,
                          new StreamStart{_pipeline, due},
                          [](gpointer start) { delete static_cast<StreamStart*>(start); });
    gst_object_unref(pad);
  }
  return HalfwayTo(due, now);
}

// The flushing seek starts the running time at 0 at `position`; with the system's clock and the
// base time given, running time 0 falls on that instant. The start time stays unset, so that
// the state change keeps that base time instead of taking the clock's now. The output places each
// sample by the clock it is given, and plays silence up to the first.
int CJdMediaPlayer::PlayFrom(int32_t position, int64_t monotonicUs) {
  if (position < 0 || !EnsurePipeline()) return -1;
  gst_element_set_state(_pipeline, GST_STATE_PAUSED);
  _stoodAt = GST_CLOCK_TIME_NONE;
  // The stream made anew, so that its time counts from now: one that stood made ready had
  // counted anything from nothing to all the time it stood, and its clip was heard that late.
  gst_element_set_state(_sink, GST_STATE_READY);
  gst_element_set_state(_sink, GST_STATE_PAUSED);
  const GstSeekType stopType = _stopSet ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
  if (!SendSeek(_rate, GST_SEEK_TYPE_SET, position, stopType, _stop)) return -1;
  GstClock* system = gst_system_clock_obtain();
  gst_pipeline_use_clock(GST_PIPELINE(_pipeline), system);
  gst_object_unref(system);
  gst_element_set_start_time(_pipeline, GST_CLOCK_TIME_NONE);
  gst_element_set_base_time(
      _pipeline, StartOnStream(static_cast<GstClockTime>(monotonicUs) * GST_USECOND, SystemNow()));
  // Placed once by the clocks as they stand at the start: the server's time of a stream that
  // was corked jumps as it starts, and the output, following it, took that for a drift and
  // moved the samples on, a start or a stretch of the clip lost.
  ForEachOutputSink([](GstElement* sink) {
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(sink), "slave-method"))
      gst_util_set_object_arg(G_OBJECT(sink), "slave-method", "none");
  });
  _onSystemClock = true;
  gst_element_set_state(_pipeline, GST_STATE_PLAYING);
  return 0;
}

int CJdMediaPlayer::Pause() {
  if (_pipeline) {
    gst_element_set_state(_pipeline, GST_STATE_PAUSED);
    // Standing already, the time it stood at is kept: it may have run on since.
    if (!GST_CLOCK_TIME_IS_VALID(_stoodAt)) NoteStanding();
  }
  return 0;
}

int CJdMediaPlayer::Stop() {
  // Paused, not reset: a stopped file keeps its position until it is seeked or released.
  return Pause();
}

int CJdMediaPlayer::SetPlayRange(int32_t start, int32_t stop) {
  if (start < 0 || stop < start || !EnsurePipeline()) return -1;
  int32_t duration = 0;
  if (QueryDurationMs(&duration)) {
    if (start > duration) return -1;
    if (stop > duration) stop = duration;
  }
  if (!SendSeek(_rate, GST_SEEK_TYPE_SET, start, GST_SEEK_TYPE_SET, stop)) return -1;
  _stop = stop;
  _stopSet = true;
  return 0;
}

int CJdMediaPlayer::SetStopPosition(int32_t stop) {
  if (stop < 0 || !EnsurePipeline()) return -1;
  int32_t duration = 0;
  if (QueryDurationMs(&duration) && stop > duration) stop = duration;
  PollBus();
  int32_t current = 0;
  if (GetPositions(&current, nullptr) != 0) current = _lastPosition;
  // A stop before the current position ends playback at once, as it does on the Windows
  // filter graph, instead of being refused as an empty range.
  if (current > stop) current = stop;
  if (!SendSeek(_rate, GST_SEEK_TYPE_SET, current, GST_SEEK_TYPE_SET, stop)) return -1;
  _stop = stop;
  _stopSet = true;
  return 0;
}

int CJdMediaPlayer::GetPositions(int32_t* current, int32_t* stop) {
  // Headers that do not tell the length leave it to the playbin.
  if (!_pipeline && !_stopSet && _probedDuration < 0) EnsurePipeline();
  int32_t stopMs = _stopSet ? _stop : _probedDuration;
  if (!_pipeline) {
    // Not played yet (at the start), or the playbin could not be built (over).
    if (stopMs < 0) return -1;
    if (current) *current = _failed ? stopMs : 0;
    if (stop) *stop = stopMs;
    return 0;
  }
  PollBus();
  if (!_stopSet && !QueryDurationMs(&stopMs) && stopMs < 0) {
    // Still no length: unknown while playing, but an ended file ends where playback stopped,
    // or a preview of it would wait for its end for ever.
    if (!_ended && !_failed) return -1;
    stopMs = _failed ? _lastPosition : CurrentMs();
  }
  int32_t currentMs = (_ended || _failed) ? stopMs : CurrentMs();
  if (currentMs > stopMs) currentMs = stopMs;
  if (currentMs < 0) currentMs = 0;
  if (current) *current = currentMs;
  if (stop) *stop = stopMs;
  return 0;
}

int CJdMediaPlayer::Seek(int32_t position) {
  if (position < 0 || !EnsurePipeline()) return -1;
  int32_t duration = 0;
  if (QueryDurationMs(&duration) && position > duration) return -1;
  if (_stopSet && position > _stop) return -1;
  return SendSeek(_rate, GST_SEEK_TYPE_SET, position, GST_SEEK_TYPE_NONE, 0) ? 0 : -1;
}

int CJdMediaPlayer::SetVolume(int volume) {
  _level = qvmedia::VolumeToLevel(volume);
  if (_pipeline) g_object_set(_pipeline, "volume", qvmedia::LevelToAmplitude(_level), nullptr);
  return 0;
}

int CJdMediaPlayer::GetVolume() { return qvmedia::LevelToVolume(_level); }

int CJdMediaPlayer::SetRate(double rate) {
  // Zero, negative (reverse) and non-finite rates are refused, as the Windows graph refuses them.
  if (!(rate > 0.0) || !std::isfinite(rate) || !EnsurePipeline()) return -1;
  int32_t current = 0;
  if (GetPositions(&current, nullptr) != 0) current = _lastPosition;
  const GstSeekType stopType = _stopSet ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE;
  if (!SendSeek(rate, GST_SEEK_TYPE_SET, current, stopType, _stop)) return -1;
  _rate = rate;
  return 0;
}

double CJdMediaPlayer::GetRate() { return _rate; }

int CJdMediaPlayer::Reserved(uint32_t) { return 0; }
