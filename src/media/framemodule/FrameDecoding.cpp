// The frame decoder of media/VideoFrameAt.h on the FFmpeg libraries, built as the module
// libQvVideoFrame.so (media/VideoFrameModule.h). It uses nothing of the program's own.
#include "media/VideoFrameModule.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Frames are kept from this long before the time; the last one kept is the one shown there.
constexpr int64_t kWindowUs = 500000;
// Decoding threads: more only add memory on a busy machine, fewer make a quiet one wait.
constexpr int kDecodeThreads = 4;
// A read this much later than the last one decodes on from it rather than from a key frame.
constexpr int64_t kOnwardUs = 2000000;
// What opening a file may cost. A file's header claims what it likes: a picture of a few dozen
// bytes that claimed 16000x16000 had the probe take a gigabyte and decode for seconds, with no
// stop asked meanwhile. The bytes and stream time read to find the streams are FFmpeg's own
// defaults (which MPEG-TS raised to 7 s), fixed here; no decoder, the probe's included, takes a
// picture larger than the largest the codecs' highest levels define (8192x4352).
constexpr int64_t kProbeBytes = 5000000;
constexpr int64_t kAnalyzeUs = 5000000;
constexpr int64_t kMaxPixels = int64_t{8192} * 4352;
// How far the check that a picture decodes reads: a file cut short of its first key frame needs
// the packets up to the next one (x264's longest default distance is 250 frames), one whose
// video has no packets at all is read no further than this many of all streams.
constexpr int kCheckVideoPackets = 600;
constexpr int kCheckPackets = 6000;
// A time before every packet of any file. A seek there lands on the first packet; a seek to the
// start's own time may not: a demuxer without an index (MPEG-TS) searches by decode time and
// lands on whatever packet carries it, past the key frame that begins the file, so nothing of
// the first group of pictures could be decoded.
constexpr int64_t kBeforeStartUs = -60000000;

// The turn FFmpeg's program gives a picture for its display matrix, in quarter turns clockwise.
int QuarterTurns(const AVStream* stream) {
  const auto* matrix = reinterpret_cast<const int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (matrix == nullptr) return 0;
  double theta = -av_display_rotation_get(matrix);
  if (std::isnan(theta)) return 0;
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  for (int turns = 1; turns < 4; ++turns)
    if (std::fabs(theta - 90.0 * turns) < 1.0) return turns;
  return 0;
}

struct FormatClose {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecClose {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct ScaleFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};

// One open file and its decoder.
struct Input {
  // kNone: no frame there, or the read was stopped or failed.
  enum class Outcome { kFound, kNone, kLate };

  std::string path;
  std::unique_ptr<AVFormatContext, FormatClose> format;
  std::unique_ptr<AVCodecContext, CodecClose> codec;
  std::unique_ptr<SwsContext, ScaleFree> scale;
  std::unique_ptr<AVPacket, PacketFree> packet{av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameFree> frame{av_frame_alloc()};
  // The last frame at or before the last time read, and the first one after it: where a read a
  // little later in the file goes on from, without seeking back to a key frame.
  std::unique_ptr<AVFrame, FrameFree> kept{av_frame_alloc()};
  std::unique_ptr<AVFrame, FrameFree> next{av_frame_alloc()};
  int64_t keptUs = -1;
  int64_t nextUs = -1;
  int64_t lastUs = -1;  // the last time read; -1 when the decoder is nowhere to go on from
  bool ended = false;   // the decoder has given its last frame
  // The video's first frame, once a decode from the file's start has met it; -1 before.
  int64_t firstUs = -1;
  bool fromStart = false;  // the next frame decoded is the video's first
  AVStream* stream = nullptr;
  int turns = 0;
  // The program counts time from the file's start, the earliest of its streams.
  int64_t startUs = 0;
  const std::function<bool()>* stop = nullptr;

  int64_t ToStream(int64_t us) const {
    return av_rescale_q(us + startUs, AV_TIME_BASE_Q, stream->time_base);
  }
  int64_t FromStream(int64_t ts) const {
    return av_rescale_q(ts, stream->time_base, AV_TIME_BASE_Q) - startUs;
  }
  bool Stopped() const { return stop != nullptr && *stop && (*stop)(); }

  bool SeekTo(int64_t us) {
    const int64_t ts = ToStream(us);
    if (avformat_seek_file(format.get(), stream->index, INT64_MIN, ts, ts, 0) < 0) return false;
    avcodec_flush_buffers(codec.get());
    av_frame_unref(kept.get());
    av_frame_unref(next.get());
    keptUs = nextUs = -1;
    ended = false;
    fromStart = false;
    return true;
  }

  // Demuxers that search their index for the time (AVI, FLV) refuse one before every entry:
  // there the start's own time finds the first key frame.
  bool SeekToStart() {
    if (!SeekTo(kBeforeStartUs) && !SeekTo(0)) return false;
    fromStart = true;
    return true;
  }

  // Takes a decoded frame: kept when it starts within [earlyUs, targetUs], held as the next
  // when it starts later (true: the frame at the time is known).
  bool Take(AVFrame* decoded, int64_t us, int64_t earlyUs, int64_t targetUs) {
    if (us > targetUs) {
      if (decoded != next.get()) {
        av_frame_unref(next.get());
        av_frame_move_ref(next.get(), decoded);
      }
      nextUs = us;
      return true;
    }
    if (decoded == next.get()) nextUs = -1;
    av_frame_unref(kept.get());
    keptUs = -1;
    if (us >= earlyUs) {
      av_frame_move_ref(kept.get(), decoded);
      keptUs = us;
    } else {
      av_frame_unref(decoded);
    }
    return false;
  }

  // Decodes on from where the decoder stands to the first frame past targetUs or the end.
  // checkLate: a first frame that starts past earlyUs, or none at all, means the seek landed too
  // late.
  Outcome DecodeTo(int64_t earlyUs, int64_t targetUs, bool checkLate) {
    if (keptUs >= 0 && keptUs < earlyUs) {
      av_frame_unref(kept.get());
      keptUs = -1;
    }
    if (nextUs >= 0 && Take(next.get(), nextUs, earlyUs, targetUs)) {
      return keptUs >= 0 ? Outcome::kFound : Outcome::kNone;
    }
    bool first = checkLate;
    while (!ended) {
      if (Stopped()) return Outcome::kNone;
      const int read = av_read_frame(format.get(), packet.get());
      if (read == AVERROR_EXIT) return Outcome::kNone;
      if (read < 0) {
        avcodec_send_packet(codec.get(), nullptr);
      } else if (packet->stream_index != stream->index) {
        av_packet_unref(packet.get());
        continue;
      } else {
        // Frames nothing refers to are skipped where they are never shown: most of a group's
        // frames, and most of the work before the time.
        const bool before = packet->pts != AV_NOPTS_VALUE && FromStream(packet->pts) < earlyUs;
        codec->skip_frame = before ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
        const int sent = avcodec_send_packet(codec.get(), packet.get());
        av_packet_unref(packet.get());
        if (sent < 0 && sent != AVERROR_INVALIDDATA) return Outcome::kNone;
      }
      for (;;) {
        const int got = avcodec_receive_frame(codec.get(), frame.get());
        if (got == AVERROR_EOF) ended = true;
        if (got < 0) break;
        const int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE) {
          av_frame_unref(frame.get());
          continue;
        }
        const int64_t us = FromStream(ts);
        if (first && us > earlyUs) return Outcome::kLate;
        first = false;
        if (fromStart) {
          firstUs = us;
          fromStart = false;
        }
        if (Take(frame.get(), us, earlyUs, targetUs))
          return keptUs >= 0 ? Outcome::kFound : Outcome::kNone;
      }
      if (read < 0 && !ended) return Outcome::kNone;
    }
    if (keptUs >= 0) return Outcome::kFound;
    // No frame came at all: the seek landed past the last key frame.
    return first ? Outcome::kLate : Outcome::kNone;
  }

  // The frame shown at targetUs, or null.
  const AVFrame* Find(int64_t targetUs) {
    const int64_t earlyUs = std::max<int64_t>(0, targetUs - kWindowUs);
    Outcome outcome = Outcome::kNone;
    if (lastUs >= 0 && targetUs >= lastUs && targetUs - lastUs <= kOnwardUs) {
      // A little later than the last read: on from there, as a step or a drag forward goes.
      outcome = DecodeTo(earlyUs, targetUs, false);
    } else if (earlyUs == 0) {
      if (!SeekToStart()) return nullptr;
      outcome = DecodeTo(earlyUs, targetUs, false);
    } else {
      // From the key frame before the window; should the seek land past the window's start (the
      // index put the key frame later, or the demuxer has no index), once more from the start.
      outcome = SeekTo(earlyUs) ? DecodeTo(earlyUs, targetUs, true) : Outcome::kLate;
      if (outcome == Outcome::kLate) {
        if (!SeekToStart()) return nullptr;
        outcome = DecodeTo(earlyUs, targetUs, false);
      }
    }
    if (outcome == Outcome::kFound) return kept.get();
    // Before the video's first frame, as in a file whose sound starts first: that frame, as a
    // player shows it there, when it comes within the window after the time.
    if (outcome == Outcome::kNone && keptUs < 0 && nextUs >= 0 && nextUs == firstUs &&
        nextUs - targetUs <= kWindowUs)
      return next.get();
    return nullptr;
  }
};

class Decoder : public video_frame::IDecoder {
 public:
  bool Open(const std::string& path, const std::function<bool()>& stop) override;
  bool Read(const std::string& path, int64_t timeMs, int width, int height,
            std::vector<unsigned char>& rgb32, int& quarterTurns,
            const std::function<bool()>& stop) override;
  bool PictureDecodes(const std::string& path, const std::function<bool()>& stop) override;

 private:
  std::unique_ptr<Input> _input;
};

// The file opened and its header read; the reads ask the input's stop between them.
bool OpenFormat(Input& input, const std::string& path) {
  // A file that is no video is answered with false, as the program's quiet run was.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return false;
  // Asked between the reads of the file, the probe's included.
  format->interrupt_callback = {
      [](void* opaque) { return static_cast<const Input*>(opaque)->Stopped() ? 1 : 0; }, &input};
  format->probesize = kProbeBytes;
  format->max_analyze_duration = kAnalyzeUs;
  // On failure the context is freed by the call itself.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  input.format.reset(format);
  return true;
}

// Reads the first packets of every stream to describe what the header leaves out.
bool ProbeStreams(AVFormatContext* format) {
  std::vector<AVDictionary*> probing(format->nb_streams, nullptr);
  for (AVDictionary*& options : probing) av_dict_set_int(&options, "max_pixels", kMaxPixels, 0);
  const int probed = avformat_find_stream_info(format, probing.empty() ? nullptr : probing.data());
  for (AVDictionary*& options : probing) av_dict_free(&options);
  return probed >= 0;
}

// The video stream and its decoder, opened with that many threads. A cover picture is no video.
bool OpenVideoDecoder(Input& input, int threads) {
  const AVCodec* decoder = nullptr;
  const int index =
      av_find_best_stream(input.format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return false;
  input.stream = input.format->streams[index];
  if ((input.stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return false;
  input.codec.reset(avcodec_alloc_context3(decoder));
  if (!input.codec || avcodec_parameters_to_context(input.codec.get(), input.stream->codecpar) < 0)
    return false;
  input.codec->thread_count = threads;
  input.codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  input.codec->max_pixels = kMaxPixels;
  return avcodec_open2(input.codec.get(), decoder, nullptr) >= 0;
}

bool Decoder::Open(const std::string& path, const std::function<bool()>& stop) {
  if (_input && _input->path == path) return true;
  _input.reset();
  if (path.empty()) return false;
  auto input = std::make_unique<Input>();
  input->path = path;
  input->stop = &stop;
  if (!OpenFormat(*input, path) || !ProbeStreams(input->format.get()) ||
      !OpenVideoDecoder(*input, std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                                           kDecodeThreads)))
    return false;
  input->turns = QuarterTurns(input->stream);
  const AVFormatContext* format = input->format.get();
  input->startUs = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
  _input = std::move(input);
  _input->stop = nullptr;
  return true;
}

bool Decoder::PictureDecodes(const std::string& path, const std::function<bool()>& stop) {
  if (path.empty()) return false;
  Input in;
  in.stop = &stop;
  if (!OpenFormat(in, path)) return false;
  // The header's description of the stream is enough to decode it, and the probe a read makes
  // decodes several frames on many threads: most of the check's time on a busy machine. A file
  // whose header describes no video (MPEG-TS, FLV) is probed.
  if (!OpenVideoDecoder(in, 1) && (!ProbeStreams(in.format.get()) || !OpenVideoDecoder(in, 1)))
    return false;
  AVCodecContext* codec = in.codec.get();
  int videoPackets = 0;
  bool drained = false;
  for (int packets = 0; packets < kCheckPackets && videoPackets < kCheckVideoPackets; ++packets) {
    if (in.Stopped()) return false;
    if (av_read_frame(in.format.get(), in.packet.get()) < 0) break;
    if (in.packet->stream_index != in.stream->index) {
      av_packet_unref(in.packet.get());
      continue;
    }
    ++videoPackets;
    const bool key = (in.packet->flags & AV_PKT_FLAG_KEY) != 0;
    const int sent = avcodec_send_packet(codec, in.packet.get());
    av_packet_unref(in.packet.get());
    if (sent < 0 && sent != AVERROR_INVALIDDATA) return false;
    if (avcodec_receive_frame(codec, in.frame.get()) == 0) return true;
    // A decoder that holds frames back for reordering gives the first key frame's picture only
    // when drained, or that many frames later. A drain that gives none (a frame in two packets,
    // one a field) leaves the decoder to start afresh and hold frames back as it likes.
    if (key && !drained) {
      drained = true;
      avcodec_send_packet(codec, nullptr);
      if (avcodec_receive_frame(codec, in.frame.get()) == 0) return true;
      avcodec_flush_buffers(codec);
    }
  }
  if (in.Stopped()) return false;
  avcodec_send_packet(codec, nullptr);
  return avcodec_receive_frame(codec, in.frame.get()) == 0;
}

bool Decoder::Read(const std::string& path, int64_t timeMs, int width, int height,
                   std::vector<unsigned char>& rgb32, int& quarterTurns,
                   const std::function<bool()>& stop) {
  if (!Open(path, stop)) return false;
  Input& in = *_input;
  in.stop = &stop;
  const int64_t targetUs = timeMs * 1000;
  const bool ok = [&] {
    if (!in.packet || !in.frame || !in.kept || !in.next) return false;
    const AVFrame* found = in.Find(targetUs);
    if (found == nullptr) return false;
    // Scaled in the picture's own shape, which the caller turns into the one asked for.
    const bool across = in.turns % 2 == 1;
    const int ownWidth = across ? height : width;
    const int ownHeight = across ? width : height;
    in.scale.reset(sws_getCachedContext(
        in.scale.release(), found->width, found->height, static_cast<AVPixelFormat>(found->format),
        ownWidth, ownHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!in.scale) return false;
    std::vector<unsigned char> pixels(std::size_t(ownWidth) * 4 * std::size_t(ownHeight));
    uint8_t* rows[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {ownWidth * 4, 0, 0, 0};
    if (sws_scale(in.scale.get(), found->data, found->linesize, 0, found->height, rows, strides) !=
        ownHeight)
      return false;
    // Painted as RGB32: a picture with an alpha channel of its own shows opaque.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xff;
    rgb32 = std::move(pixels);
    quarterTurns = in.turns;
    return true;
  }();
  in.stop = nullptr;
  in.lastUs = targetUs;
  // A read that failed or gave up may have left the demuxer or decoder anywhere: the next one
  // starts afresh. So does one that found no frame, which is rare.
  if (!ok) _input.reset();
  return ok;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) video_frame::IDecoder*
qv_video_frame_new_decoder() {
  return new Decoder();
}
