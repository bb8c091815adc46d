#include "media/VideoFrameAt.h"

#include "base/KtThread.h"
#include "base/ThreadHandOver.h"
#include "media/MediaLog.h"
#include "media/VideoFrameModule.h"
#include "platform/LibraryLoader.h"
#include "platform/Unicode.h"

#include <QImage>
#include <QTransform>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// Loaded once for the process, on the thread of the first read, and never unloaded: a read
// given up on may still be running in it. Only from beside the program: a program whose module
// is missing reads no exact frame rather than load whatever stands elsewhere under its name.
video_frame::NewDecoderFn NewDecoder() {
  static const video_frame::NewDecoderFn made = []() -> video_frame::NewDecoderFn {
    video_frame::NewDecoderFn newDecoder = nullptr;
    const platform::OpenedLibrary module = platform::OpenLibrary(
        platform::OwnModulePath(video_frame::kModuleFile, video_frame::kModuleSetting),
        {{video_frame::kNewDecoderSymbol, newDecoder}}, platform::LibraryLife::kStaysMapped);
    if (module.handle == nullptr) {
      MEDIA_LOG(2, L"video frame module %s not loaded: %ls", video_frame::kModuleFile,
                platform::Utf8ToWideString(module.error).c_str());
    }
    return newDecoder;
  }();
  return made;
}

// rows of width * 4 bytes turned clockwise by quarter turns; width and height are the source's.
std::vector<unsigned char> Turned(std::vector<unsigned char> source, int width, int height,
                                  int turns) {
  if (turns % 4 == 0) return source;
  const QImage picture(source.data(), width, height, width * 4, QImage::Format_RGB32);
  const QImage turned = picture.transformed(QTransform().rotate(90.0 * turns));
  const std::size_t row = std::size_t(turned.width()) * 4;
  std::vector<unsigned char> out(row * std::size_t(turned.height()));
  for (int y = 0; y < turned.height(); ++y)
    std::memcpy(out.data() + row * std::size_t(y), turned.constScanLine(y), row);
  return out;
}

}  // namespace

VideoFrameDecoder::VideoFrameDecoder() = default;
VideoFrameDecoder::~VideoFrameDecoder() = default;

bool VideoFrameDecoder::Made() {
  if (_decoder) return true;
  const video_frame::NewDecoderFn newDecoder = NewDecoder();
  if (newDecoder != nullptr) _decoder.reset(newDecoder());
  return _decoder != nullptr;
}

bool VideoFrameDecoder::Open(const std::wstring& file, const std::function<bool()>& stop) {
  return Made() && _decoder->Open(platform::WideToUtf8String(file), stop);
}

bool VideoFrameDecoder::Read(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                             const std::function<bool()>& stop) {
  if (request.file.empty() || request.timeMs < 0 || request.width < 1 || request.height < 1)
    return false;
  if (!Made()) return false;
  std::vector<unsigned char> pixels;
  int turns = 0;
  if (!_decoder->Read(platform::WideToUtf8String(request.file), request.timeMs, request.width,
                      request.height, pixels, turns, stop))
    return false;
  const bool across = turns % 2 == 1;
  rgb32 = Turned(std::move(pixels), across ? request.height : request.width,
                 across ? request.width : request.height, turns);
  return true;
}

std::optional<bool> VideoPictureDecodes(const std::wstring& file,
                                        const std::function<bool()>& stop) {
  const video_frame::NewDecoderFn newDecoder = NewDecoder();
  if (newDecoder == nullptr) return std::nullopt;
  const std::unique_ptr<video_frame::IDecoder> decoder(newDecoder());
  return decoder && decoder->PictureDecodes(platform::WideToUtf8String(file), stop);
}

bool ReadVideoFrameAt(const VideoFrameRequest& request, std::vector<unsigned char>& rgb32,
                      const std::function<bool()>& stop) {
  VideoFrameDecoder decoder;
  return decoder.Read(request, rgb32, stop);
}

// What the reading thread and the reader share. The thread holds it as long as it runs, which
// may be past the reader's end: the reader never waits for it.
struct VideoFrameReader::State {
  mutable std::mutex lock;
  std::condition_variable wake;
  bool quit = false;
  bool working = false;  // the thread opens or reads a file
  bool pending = false;
  VideoFrameRequest request;
  Picture ready;  // the newest request's picture, until the UI thread takes it
  bool readyWaiting = false;
  std::wstring prepare;  // a file to open while no request waits
  uint64_t latest = 0;   // the newest request's number; 0 after a cancel
  uint64_t issued = 0;
};

VideoFrameReader::VideoFrameReader(Delivery deliver) : _state(std::make_shared<State>()) {
  _handOver = std::make_unique<ThreadHandOver>(
      [weak = std::weak_ptr<State>(_state), deliver = std::move(deliver)](int) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        Picture picture;
        {
          std::lock_guard<std::mutex> guard(state->lock);
          if (!state->readyWaiting || state->ready.request != state->latest) return;
          state->readyWaiting = false;
          picture = std::move(state->ready);
        }
        deliver(picture);
      });
}

VideoFrameReader::~VideoFrameReader() {
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    _state->quit = true;
    _state->latest = 0;
  }
  _state->wake.notify_all();
  // Nothing is delivered from here on, not even what was already posted. A read in progress
  // gives up at its next stop check and its thread ends by itself: a file that held the
  // decoder long would otherwise hold the UI thread as long.
  _handOver.reset();
  bool working = false;
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    working = _state->working;
  }
  // The thread's owner joins it when it has ended and leaves it to end on its own otherwise.
  if (working) MEDIA_LOG(4, L"video frame reader gone during a read; its thread ends with it");
}

void VideoFrameReader::StartThread() {
  // Made at the first request or preparation: most previews are never paused.
  if (_thread) return;
  auto thread = std::make_unique<CKtThread>([state = _state, post = _handOver->Poster()] {
    Run(state, post);
    return 0u;
  });
  if (!thread->Start()) {
    MEDIA_LOG(2, L"video frame reader has no thread; asked again at the next request");
    return;
  }
  _thread = std::move(thread);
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
    StartThread();
  }
  _state->wake.notify_all();
  return number;
}

void VideoFrameReader::Prepare(const std::wstring& file) {
  {
    std::lock_guard<std::mutex> guard(_state->lock);
    if (_state->pending) return;
    _state->prepare = file;
    StartThread();
  }
  _state->wake.notify_all();
}

void VideoFrameReader::Cancel() {
  std::lock_guard<std::mutex> guard(_state->lock);
  _state->latest = 0;
  _state->pending = false;
}

void VideoFrameReader::Run(std::shared_ptr<State> shared, std::function<void(int)> post) {
  State& state = *shared;
  // Made here, so that the decoding module is loaded off the UI thread.
  VideoFrameDecoder decoder;
  for (;;) {
    VideoFrameRequest request;
    uint64_t number = 0;
    std::wstring prepare;
    {
      std::unique_lock<std::mutex> guard(state.lock);
      state.working = false;
      state.wake.wait(guard, [&] { return state.quit || state.pending || !state.prepare.empty(); });
      if (state.quit) return;
      state.working = true;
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
    {
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.quit || state.latest != number) continue;
      state.ready = std::move(picture);
      state.readyWaiting = true;
    }
    post(0);
  }
}
