#include "media/VideoFrameAt.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Unicode.h"

namespace {

// Frames are kept from this long before the time; the last one kept is the one shown there.
constexpr int64_t kWindowUs = 500000;
// Decoding threads: more only add memory on a busy machine, fewer make a quiet one wait.
constexpr int kDecodeThreads = 4;
// A read this much later than the last one decodes on from it rather than from a key frame.
constexpr int64_t kOnwardUs = 2000000;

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

// rows of width * 4 bytes turned clockwise by quarter turns; width and height are the source's.
std::vector<unsigned char> Turned(std::vector<unsigned char> source, int width, int height,
                                  int turns) {
  if (turns == 0) return source;
  std::vector<unsigned char> out(source.size());
  const int outWidth = turns == 2 ? width : height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int tx = x;
      int ty = y;
      if (turns == 1) {
        tx = height - 1 - y;
        ty = x;
      } else if (turns == 2) {
        tx = width - 1 - x;
        ty = height - 1 - y;
      } else {
        tx = y;
        ty = width - 1 - x;
      }
      std::memcpy(&out[(std::size_t(ty) * outWidth + tx) * 4],
                  &source[(std::size_t(y) * width + x) * 4], 4);
    }
  }
  return out;
}

}  // namespace

// Named, since the decoder's state holds them.
namespace video_frame {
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

}  // namespace video_frame

struct VideoFrameDecoder::Input {
  // kNone: no frame there, or the read was stopped or failed.
  enum class Outcome { kFound, kNone, kLate };

  std::wstring file;
  std::unique_ptr<AVFormatContext, video_frame::FormatClose> format;
  std::unique_ptr<AVCodecContext, video_frame::CodecClose> codec;
  std::unique_ptr<SwsContext, video_frame::ScaleFree> scale;
  std::unique_ptr<AVPacket, video_frame::PacketFree> packet{av_packet_alloc()};
  std::unique_ptr<AVFrame, video_frame::FrameFree> frame{av_frame_alloc()};
  // The last frame at or before the last time read, and the first one after it: where a read a
  // little later in the file goes on from, without seeking back to a key frame.
  std::unique_ptr<AVFrame, video_frame::FrameFree> kept{av_frame_alloc()};
  std::unique_ptr<AVFrame, video_frame::FrameFree> next{av_frame_alloc()};
  int64_t keptUs = -1;
  int64_t nextUs = -1;
  int64_t lastUs = -1;  // the last time read; -1 when the decoder is nowhere to go on from
  bool ended = false;   // the decoder has given its last frame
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
  // checkLate: a first frame that starts past earlyUs means the seek landed too late.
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
        if (Take(frame.get(), us, earlyUs, targetUs))
          return keptUs >= 0 ? Outcome::kFound : Outcome::kNone;
      }
      if (read < 0 && !ended) return Outcome::kNone;
    }
    return keptUs >= 0 ? Outcome::kFound : Outcome::kNone;
  }
};

VideoFrameDecoder::VideoFrameDecoder() = default;
VideoFrameDecoder::~VideoFrameDecoder() = default;

bool VideoFrameDecoder::Open(const std::wstring& file, const std::function<bool()>& stop) {
  if (_input && _input->file == file) return true;
  _input.reset();
  if (file.empty()) return false;
  // A file that is no video is answered with false, as the program's quiet run was.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  auto input = std::make_unique<Input>();
  input->file = file;
  input->stop = &stop;
  AVFormatContext* format = avformat_alloc_context();
  if (format == nullptr) return false;
  format->interrupt_callback = {
      [](void* opaque) {
        const auto* open = static_cast<const Input*>(opaque);
        return open->stop != nullptr && *open->stop && (*open->stop)() ? 1 : 0;
      },
      input.get()};
  const std::string path = platform::WideToUtf8String(file);
  // On failure the context is freed by the call itself.
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  input->format.reset(format);
  if (avformat_find_stream_info(format, nullptr) < 0) return false;
  const AVCodec* decoder = nullptr;
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index < 0 || decoder == nullptr) return false;
  input->stream = format->streams[index];
  // A cover picture is no video.
  if ((input->stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return false;
  input->codec.reset(avcodec_alloc_context3(decoder));
  if (!input->codec ||
      avcodec_parameters_to_context(input->codec.get(), input->stream->codecpar) < 0)
    return false;
  input->codec->thread_count =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kDecodeThreads);
  input->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (avcodec_open2(input->codec.get(), decoder, nullptr) < 0) return false;
  input->turns = QuarterTurns(input->stream);
  input->startUs = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
  _input = std::move(input);
  _input->stop = nullptr;
  return true;
}

bool VideoFrameDecoder::Read(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                             const std::function<bool()>& stop) {
  if (request.file.empty() || request.timeMs < 0 || request.width < 1 || request.height < 1)
    return false;
  if (!Open(request.file, stop)) return false;
  Input& in = *_input;
  in.stop = &stop;
  const int64_t targetUs = request.timeMs * 1000;
  const int64_t earlyUs = std::max<int64_t>(0, targetUs - kWindowUs);
  const bool ok = [&] {
    if (!in.packet || !in.frame || !in.kept || !in.next) return false;
    Input::Outcome outcome = Input::Outcome::kNone;
    // A little later than the last read: on from there, as a step or a drag forward goes.
    if (in.lastUs >= 0 && targetUs >= in.lastUs && targetUs - in.lastUs <= kOnwardUs) {
      outcome = in.DecodeTo(earlyUs, targetUs, false);
    } else {
      // From the key frame before the window; should the index have put that key frame past
      // the window's start, once more from the file's start.
      if (!in.SeekTo(earlyUs) && !in.SeekTo(0)) return false;
      outcome = in.DecodeTo(earlyUs, targetUs, earlyUs > 0);
      if (outcome == Input::Outcome::kLate) {
        if (!in.SeekTo(0)) return false;
        outcome = in.DecodeTo(earlyUs, targetUs, false);
      }
    }
    if (outcome != Input::Outcome::kFound) return false;
    const AVFrame& kept = *in.kept;
    // Scaled in the picture's own shape, then turned into the one asked for.
    const bool across = in.turns % 2 == 1;
    const int width = across ? request.height : request.width;
    const int height = across ? request.width : request.height;
    in.scale.reset(sws_getCachedContext(in.scale.release(), kept.width, kept.height,
                                        static_cast<AVPixelFormat>(kept.format), width, height,
                                        AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!in.scale) return false;
    std::vector<unsigned char> pixels(std::size_t(width) * 4 * std::size_t(height));
    uint8_t* rows[4] = {pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    if (sws_scale(in.scale.get(), kept.data, kept.linesize, 0, kept.height, rows, strides) !=
        height)
      return false;
    // Painted as RGB32: a picture with an alpha channel of its own shows opaque.
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0xff;
    rgb32 = Turned(std::move(pixels), width, height, in.turns);
    return true;
  }();
  in.stop = nullptr;
  in.lastUs = targetUs;
  // A read that failed or gave up may have left the demuxer or decoder anywhere: the next one
  // starts afresh. So does one that found no frame, which is rare.
  if (!ok) _input.reset();
  return ok;
}

bool ReadVideoFrameAt(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                      const std::function<bool()>& stop) {
  VideoFrameDecoder decoder;
  return decoder.Read(request, rgb32, stop);
}

struct VideoFrameReader::State {
  mutable std::mutex lock;
  std::condition_variable wake;
  bool quit = false;
  bool pending = false;
  VideoFrameRequest request;
  Picture ready;  // the newest request's picture, until the UI thread takes it
  bool readyWaiting = false;
  std::wstring prepare;  // a file to open while no request waits
  uint64_t latest = 0;   // the newest request's number; 0 after a cancel
  uint64_t issued = 0;
  std::thread thread;
  Delivery deliver;
};

// Made on the thread that made the reader, which it delivers to.
class FrameReceiver : public QObject {
 public:
  explicit FrameReceiver(std::weak_ptr<VideoFrameReader::State> state) : _state(std::move(state)) {}
  void Deliver();

 private:
  std::weak_ptr<VideoFrameReader::State> _state;
};

VideoFrameReader::VideoFrameReader(Delivery deliver)
    : _state(std::make_shared<State>()), _receiver(std::make_unique<FrameReceiver>(_state)) {
  _state->deliver = std::move(deliver);
}

VideoFrameReader::~VideoFrameReader() {
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    _state->quit = true;
    _state->latest = 0;
  }
  _state->wake.notify_all();
  if (_state->thread.joinable()) _state->thread.join();
  // Deleting the receiver drops the deliveries still queued for it.
  _receiver.reset();
}

uint64_t VideoFrameReader::Request(const VideoFrameRequest& request) {
  uint64_t number = 0;
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    number = ++_state->issued;
    _state->latest = number;
    _state->request = request;
    _state->pending = true;
    _state->prepare.clear();
    // Made at the first request or preparation: most previews are never paused.
    if (!_state->thread.joinable()) _state->thread = std::thread([this] { Run(); });
  }
  _state->wake.notify_all();
  return number;
}

void VideoFrameReader::Prepare(const std::wstring& file) {
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    if (_state->pending) return;
    _state->prepare = file;
    if (!_state->thread.joinable()) _state->thread = std::thread([this] { Run(); });
  }
  _state->wake.notify_all();
}

void VideoFrameReader::Cancel() {
  std::lock_guard<std::mutex> guard(_state->lock);
  _state->latest = 0;
  _state->pending = false;
}

void VideoFrameReader::Run() {
  State& state = *_state;
  VideoFrameDecoder decoder;
  for (;;) {
    VideoFrameRequest request;
    uint64_t number = 0;
    std::wstring prepare;
    {
      std::unique_lock<std::mutex> guard(state.lock);
      state.wake.wait(guard, [&] { return state.quit || state.pending || !state.prepare.empty(); });
      if (state.quit) return;
      if (!state.pending) {
        prepare.swap(state.prepare);
      } else {
        request = state.request;
        number = state.latest;
        state.pending = false;
      }
    }
    if (!prepare.empty()) {
      // Given up for a request that comes meanwhile; the read opens the file itself.
      decoder.Open(prepare, [&] {
        std::lock_guard<std::mutex> guard(state.lock);
        return state.quit || state.pending;
      });
      continue;
    }
    const auto outdated = [&] {
      std::lock_guard<std::mutex> guard(state.lock);
      return state.quit || state.latest != number;
    };
    Picture picture;
    const bool read = decoder.Read(request, picture.rgb32, outdated);
    if (!read) picture.rgb32.clear();
    picture.request = number;
    picture.width = request.width;
    picture.height = request.height;
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.quit || state.latest != number) continue;
    state.ready = std::move(picture);
    state.readyWaiting = true;
    // The call carries no data: the picture is handed over under the state's lock.
    QMetaObject::invokeMethod(static_cast<FrameReceiver*>(_receiver.get()), &FrameReceiver::Deliver,
                              Qt::QueuedConnection);
  }
}

void FrameReceiver::Deliver() {
  const std::shared_ptr<VideoFrameReader::State> state = _state.lock();
  if (!state) return;
  VideoFrameReader::Picture picture;
  {
    std::lock_guard<std::mutex> guard(state->lock);
    if (!state->readyWaiting || state->ready.request != state->latest) return;
    state->readyWaiting = false;
    picture = std::move(state->ready);
  }
  state->deliver(picture);
}
