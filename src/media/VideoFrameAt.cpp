#include "media/VideoFrameAt.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "media/FFmpegProcess.h"

namespace {

// Frames are read from this long before the time; the last one read is the one shown there.
constexpr int64_t kWindowMs = 500;

std::wstring Seconds(int64_t us) {
  wchar_t text[40];
  std::swprintf(text, 40, L"%lld.%06lld", static_cast<long long>(us / 1000000),
                static_cast<long long>(us % 1000000));
  return text;
}

}  // namespace

bool ReadVideoFrameAt(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                      const std::function<bool()>& stop) {
  if (request.ffmpegExe.empty() || request.file.empty() || request.timeMs < 0 ||
      request.width < 1 || request.height < 1) {
    return false;
  }
  const int64_t from = std::max<int64_t>(0, request.timeMs - kWindowMs);
  // Seeking before the input is exact in FFmpeg but drops the frame that starts before the
  // seek point; so the window starts early and ends at the time itself, half a microsecond
  // later (a seventh decimal) so that a frame starting at the time is kept whatever the
  // rounding of its time in seconds. trim is no use here: it rounds its end to the stream's
  // clock ticks and dropped that frame.
  const int64_t span = (request.timeMs - from) * 1000;
  const std::wstring filters = L"select='lte(t," + Seconds(span) + L"5)',scale=" +
                               std::to_wstring(request.width) + L":" +
                               std::to_wstring(request.height) + L",format=bgra";
  FFmpegRunOptions options;
  options.exe = request.ffmpegExe;
  // Quiet: the picture's bytes share the pipe with FFmpeg's messages. The input ends a second
  // after the window, so that nothing past it is decoded.
  options.args = {L"-v", L"quiet", L"-nostdin", L"-ss", Seconds(from * 1000)};
  options.args.insert(options.args.end(), {L"-t", Seconds(span + 1000000), L"-i", request.file});
  options.args.insert(options.args.end(), {L"-an", L"-sn", L"-dn", L"-vf", filters});
  options.args.insert(options.args.end(), {L"-f", L"rawvideo", L"-"});
  options.hideBanner = false;
  options.isQuit = stop;
  const std::size_t frameBytes = std::size_t(request.width) * 4 * std::size_t(request.height);
  std::vector<unsigned char> last;
  std::vector<unsigned char> filling;
  filling.reserve(frameBytes);
  bool any = false;
  options.onOutput = [&](std::string_view chunk) {
    while (!chunk.empty()) {
      const std::size_t take = std::min(chunk.size(), frameBytes - filling.size());
      filling.insert(filling.end(), chunk.begin(),
                     chunk.begin() + static_cast<std::ptrdiff_t>(take));
      chunk.remove_prefix(take);
      if (filling.size() == frameBytes) {
        last.swap(filling);
        filling.clear();
        any = true;
      }
    }
  };
  std::wstring error;
  if (!RunFFmpegProcess(options, error) || !any) return false;
  rgb32.swap(last);
  return true;
}

struct VideoFrameReader::State {
  mutable std::mutex lock;
  std::condition_variable wake;
  bool quit = false;
  bool pending = false;
  VideoFrameRequest request;
  uint64_t latest = 0;  // the newest request's number; 0 after a cancel
  uint64_t issued = 0;
  std::thread thread;
  Delivery deliver;
};

VideoFrameReader::VideoFrameReader(Delivery deliver)
    : _state(std::make_shared<State>()), _receiver(std::make_unique<QObject>()) {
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
    // Made at the first request: most previews are never sought while paused.
    if (!_state->thread.joinable()) _state->thread = std::thread([this] { Run(); });
  }
  _state->wake.notify_all();
  return number;
}

void VideoFrameReader::Cancel() {
  std::lock_guard<std::mutex> guard(_state->lock);
  _state->latest = 0;
  _state->pending = false;
}

void VideoFrameReader::Run() {
  State& state = *_state;
  for (;;) {
    VideoFrameRequest request;
    uint64_t number = 0;
    {
      std::unique_lock<std::mutex> guard(state.lock);
      state.wake.wait(guard, [&] { return state.quit || state.pending; });
      if (state.quit) return;
      request = state.request;
      number = state.latest;
      state.pending = false;
    }
    const auto outdated = [&] {
      std::lock_guard<std::mutex> guard(state.lock);
      return state.quit || state.latest != number;
    };
    auto picture = std::make_shared<Picture>();
    const bool read = ReadVideoFrameAt(request, picture->rgb32, outdated);
    if (outdated()) continue;
    if (!read) picture->rgb32.clear();
    picture->request = number;
    picture->width = request.width;
    picture->height = request.height;
    const std::weak_ptr<State> weak = _state;
    QMetaObject::invokeMethod(
        _receiver.get(),
        [weak, picture] {
          const std::shared_ptr<State> alive = weak.lock();
          if (!alive) return;
          {
            std::lock_guard<std::mutex> guard(alive->lock);
            if (alive->latest != picture->request) return;
          }
          alive->deliver(*picture);
        },
        Qt::QueuedConnection);
  }
}
