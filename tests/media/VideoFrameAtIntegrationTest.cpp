// The frame decoded for a time: the one whose display interval holds it, on videos whose frames
// carry their own numbers, with and without reordered frames, turned by an orientation tag.
#include "media/VideoFrameAt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "mediafile/TestMedia.h"
#include "platform/ChildProcess.h"
#include "platform/Unicode.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

extern char** environ;

namespace {

std::wstring WidePath(const std::string& s) { return platform::Utf8ToWideString(s); }

struct Video {
  const char* name;
  int rate;
  std::vector<std::string> codec;
  // The picture's first frame this long after the sound's start, which is the file's.
  int pictureLateMs = 0;
};

// A name holding "turned" gets an orientation tag of a quarter turn, which FFmpeg's program
// shows turned counter-clockwise.
const std::string& MadeVideo(const Video& video) {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& [name, path] : made)
    if (name == video.name) return path;
  const std::string path = testmedia::Media().folder + video.name;
  if (std::string(video.name).find("turned") != std::string::npos) {
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path + ".upright.mp4", video.rate, video.codec));
    // Only a copy keeps the tag; an encode turns the picture itself.
    EXPECT_TRUE(testmedia::RunFfmpeg(
        {"-i", path + ".upright.mp4", "-c", "copy", "-metadata:s:v:0", "rotate=90", path}));
  } else if (video.pictureLateMs > 0) {
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path + ".picture.mp4", video.rate, video.codec));
    EXPECT_TRUE(testmedia::RunFfmpeg({"-f", "lavfi", "-i", "sine=duration=6", "-itsoffset",
                                      std::to_string(video.pictureLateMs / 1000.0), "-i",
                                      path + ".picture.mp4", "-map", "0:a", "-map", "1:v", "-c:v",
                                      "copy", "-c:a", "aac", path}));
  } else {
    EXPECT_TRUE(testmedia::MakeNumberedVideo(path, video.rate, video.codec));
  }
  made.emplace_back(video.name, path);
  return made.back().second;
}

// The picture's rows turned back a quarter turn clockwise.
std::vector<unsigned char> TurnedBack(const std::vector<unsigned char>& rgb, int width,
                                      int height) {
  std::vector<unsigned char> out(rgb.size());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int b = 0; b < 4; ++b)
        out[(std::size_t(x) * height + (height - 1 - y)) * 4 + b] =
            rgb[(std::size_t(y) * width + x) * 4 + b];
  return out;
}

TEST(VideoFrameAt, TheFrameWhoseIntervalHoldsTheTime) {
  const Video videos[] = {
      {.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}},
      {.name = "frames30b.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}},
      // Key frames far apart: most of the work is before the time.
      {.name = "frames25long.mkv", .rate = 25, .codec = {"-c:v", "libx264", "-g", "250"}},
      // Tagged to be shown turned, as a phone held upright records.
      {.name = "frames25turned.mp4", .rate = 25, .codec = {"-c:v", "libx264"}},
      // No index to seek by: the demuxer searches by decode time.
      {.name = "frames25.ts", .rate = 25, .codec = {"-c:v", "libx264", "-g", "50"}},
      // An index that refuses a time before its first entry.
      {.name = "frames25.avi", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}},
      // Sound from the start, the picture from 50 ms: before it, its first frame shows.
      {.name = "frames25late.mp4", .rate = 25, .codec = {"-c:v", "libx264"}, .pictureLateMs = 50},
  };
  // The first frame and a time in it, the next frame's start, a frame's first millisecond, its
  // last, the last frame, a third of a millisecond before a 30 fps frame starts (3333 ms), the
  // end of the first 2-s group of pictures, a scaled-down picture. In this order the reads go on
  // from the one before (the same time again, the next frame's first millisecond), seek forward
  // past a key frame and back.
  const struct {
    int64_t ms;
    int width;
    int height;
  } times[] = {{0, 320, 240},    {30, 320, 240},   {40, 320, 240},   {1000, 320, 240},
               {1039, 320, 240}, {1039, 320, 240}, {1040, 320, 240}, {3333, 320, 240},
               {5990, 320, 240}, {1960, 320, 240}, {2210, 160, 120}};
  // One decoder for every read, as the preview has: seeks back and forth in a file kept open,
  // and from one file to the next.
  VideoFrameDecoder decoder;
  for (const Video& video : videos) {
    const std::string& path = MadeVideo(video);
    const bool turned = std::string(video.name).find("turned") != std::string::npos;
    for (const auto& t : times) {
      SCOPED_TRACE(std::string(video.name) + " at " + std::to_string(t.ms));
      std::vector<unsigned char> rgb;
      // The turned video is asked for in its upright shape.
      const int width = turned ? t.height : t.width;
      const int height = turned ? t.width : t.height;
      ASSERT_TRUE(decoder.Read({WidePath(path), t.ms, width, height}, rgb));
      ASSERT_EQ(rgb.size(), std::size_t(t.width) * 4 * std::size_t(t.height));
      if (turned) rgb = TurnedBack(rgb, width, height);
      EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), t.width, t.height, t.width * 4),
                std::max<int64_t>(0, t.ms - video.pictureLateMs) * video.rate / 1000);
    }
  }
  // The one-read form gives the same frame.
  std::vector<unsigned char> rgb;
  ASSERT_TRUE(ReadVideoFrameAt({WidePath(MadeVideo(videos[1])), 2210, 320, 240}, rgb));
  EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), 320, 240, 320 * 4), 2210 * 30 / 1000);
}

TEST(VideoFrameAt, NoFrameWhereThereIsNone) {
  const std::string& path =
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}});
  std::vector<unsigned char> rgb;
  const struct {
    const char* what;
    VideoFrameRequest request;
  } cases[] = {
      {"past the end", {WidePath(path), 9000, 320, 240}},
      {"no such file", {WidePath(path + ".gone"), 1000, 320, 240}},
      {"no video in it",
       {WidePath(testmedia::WriteFile("notes.mp4", "not a video")), 1000, 320, 240}},
      {"no size", {WidePath(path), 1000, 0, 240}},
      {"before the start", {WidePath(path), -1, 320, 240}},
      // What its header claims would take most of a gigabyte and seconds to decode.
      {"a picture claiming 16000x16000",
       {WidePath(testmedia::WriteOversizedPicture("claims16000.mp4")), 0, 320, 240}},
  };
  // Each through a decoder that has just read a frame of the good file, and afresh.
  VideoFrameDecoder decoder;
  for (const auto& c : cases) {
    ASSERT_TRUE(decoder.Read({WidePath(path), 1000, 320, 240}, rgb));
    EXPECT_FALSE(decoder.Read(c.request, rgb)) << c.what;
    EXPECT_FALSE(ReadVideoFrameAt(c.request, rgb)) << c.what;
  }
  EXPECT_FALSE(decoder.Read({WidePath(path), 2000, 320, 240}, rgb, [] { return true; }))
      << "told to give up";
  EXPECT_FALSE(ReadVideoFrameAt({WidePath(path), 1000, 320, 240}, rgb, [] { return true; }))
      << "told to give up";
  // A read that gave up leaves the decoder fit for the next.
  ASSERT_TRUE(decoder.Read({WidePath(path), 1000, 320, 240}, rgb));
  EXPECT_EQ(testmedia::FrameNumberIn(rgb.data(), 320, 240, 320 * 4), 25);
}

// A header claims what it likes: a picture of a few dozen bytes that claimed 16000x16000 gave no
// frame either way, but read without a bound on the picture's size it took most of a gigabyte
// and half a minute to find that out. Only the cost tells the bound is there, so the read and the
// check that a frame decodes run in a process of their own: its peak memory and the processor
// time it took, which the machine's other work does not lengthen as it lengthens the clock's.
TEST(VideoFrameAt, APictureClaimingAHugeSizeIsRefusedCheaply) {
  const struct {
    const char* what;
    std::string file;
  } files[] = {
      {"a PNG under a video's name", testmedia::WriteOversizedPicture("claims16000-alone.mp4")},
      {"an AVI of 16x16 frames", testmedia::WriteAviClaimingSize("claims16000.avi", 16000, 16000)},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.what);
    ASSERT_FALSE(f.file.empty());
    const std::string report = testmedia::Media().folder + "frame-read-cost.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, report.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::string program = FRAME_READ_CHILD;
    char* argv[] = {program.data(), const_cast<char*>(f.file.c_str()), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a frame came of it";
    long peakKiB = -1;
    std::ifstream(report) >> peakKiB;
    const double cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    // A refused read, the decoding module's load included, peaks near 35 MB and takes a tenth of
    // a second; decoding the claimed picture takes 780 MB and seconds of work.
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, 256 * 1024) << "KiB at the peak";
    EXPECT_LT(cpuSeconds, 5.0) << "s of processor time";
  }
}

}  // namespace

namespace {

// Pictures delivered to this thread, waited for in its event loop.
struct Deliveries {
  std::vector<VideoFrameReader::Picture> pictures;
  VideoFrameReader reader{[this](VideoFrameReader::Picture& p) { pictures.push_back(p); }};

  // The next picture; an empty one without pixels when none came.
  VideoFrameReader::Picture Next() {
    QDeadlineTimer deadline(30000);
    while (pictures.empty() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (pictures.empty()) return {};
    VideoFrameReader::Picture first = pictures.front();
    pictures.erase(pictures.begin());
    return first;
  }
};

int Number(const VideoFrameReader::Picture& p) {
  return p.rgb32.empty() ? -1
                         : testmedia::FrameNumberIn(p.rgb32.data(), p.width, p.height, p.width * 4);
}

TEST(VideoFrameReader, OnlyTheNewestRequestIsAnsweredWhateverWasPrepared) {
  const std::wstring plain = WidePath(
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}}));
  const std::wstring reordered = WidePath(
      MadeVideo({.name = "frames30b.mp4", .rate = 30, .codec = {"-c:v", "libx264", "-g", "60"}}));
  Deliveries d;
  // Prepared, then asked twice before the loop runs: only the second is answered.
  d.reader.Prepare(plain);
  d.reader.Request({plain, 1000, 320, 240});
  const uint64_t newest = d.reader.Request({plain, 2210, 320, 240});
  VideoFrameReader::Picture p = d.Next();
  EXPECT_EQ(p.request, newest);
  EXPECT_EQ(Number(p), 55);
  // Another file prepared while one is open; a preparation that fails costs the next read
  // nothing.
  const struct {
    std::wstring prepared;
    VideoFrameRequest request;
    int frame;
  } cases[] = {
      {reordered, {reordered, 1000, 320, 240}, 30},
      {plain + L".gone", {plain, 3333, 320, 240}, 83},
      {reordered, {plain, 500, 320, 240}, 12},
      // A file that cannot be read is answered with a picture without pixels.
      {plain, {plain + L".gone", 500, 320, 240}, -1},
  };
  for (const auto& c : cases) {
    d.reader.Prepare(c.prepared);
    const uint64_t asked = d.reader.Request(c.request);
    p = d.Next();
    EXPECT_EQ(p.request, asked);
    EXPECT_EQ(Number(p), c.frame) << c.request.timeMs;
  }
  EXPECT_TRUE(d.pictures.empty());
}

// What happened, in order, noted from any thread.
class Events {
 public:
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> guard(_lock);
    _events.push_back(what);
    _changed.notify_all();
  }
  bool WaitFor(const std::string& what) {
    std::unique_lock<std::mutex> guard(_lock);
    return _changed.wait_for(guard, std::chrono::seconds(60), [&] {
      return std::find(_events.begin(), _events.end(), what) != _events.end();
    });
  }
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> guard(_lock);
    return _events;
  }

 private:
  std::mutex _lock;
  std::condition_variable _changed;
  std::vector<std::string> _events;
};

// True once a thread of this process waits in read() on the file: a task's "syscall" gives the
// number of the call it waits in (0 for read) and the call's first argument, the descriptor.
bool AThreadWaitsToRead(const std::string& path) {
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream call(task.path() / "syscall");
    long number = -1;
    std::string descriptor;
    if (!(call >> number >> descriptor) || number != 0) continue;
    const auto fd = std::to_string(std::stol(descriptor, nullptr, 16));
    if (std::filesystem::read_symlink("/proc/self/fd/" + fd, error) == path) return true;
  }
  return false;
}

// The reader is deleted while its read waits inside the file (a pipe that says nothing yet): the
// UI thread goes on at once, and the read, once the file answers with a picture too large to
// take, gives up and lets the file go, with nothing delivered. A reader that waited for its read
// would never see the file answer, which is written only once the reader is gone.
TEST(VideoFrameReader, ItsEndNeverWaitsForTheRead) {
  const std::string pipe = testmedia::Media().folder + "waiting.mp4";
  ::unlink(pipe.c_str());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string answer = [] {
    std::ifstream picture(testmedia::WriteOversizedPicture("answer.png"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(picture), {});
  }();
  ::signal(SIGPIPE, SIG_IGN);
  Events events;
  std::thread file([&] {
    // Opens once the reader has it open too.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    events.Note("opened by the read");
    events.WaitFor("reader deleted");
    if (::write(fd, answer.data(), answer.size()) == ssize_t(answer.size()))
      events.Note("answered");
    // A pipe's writing end reports an error once nobody reads it any more.
    pollfd end{fd, 0, 0};
    if (::poll(&end, 1, 60000) == 1 && (end.revents & POLLERR) != 0)
      events.Note("let go by the read");
    ::close(fd);
  });
  std::vector<VideoFrameReader::Picture> delivered;
  testing_support::LogCapture log;
  {
    VideoFrameReader reader{[&](VideoFrameReader::Picture& p) { delivered.push_back(p); }};
    reader.Request({WidePath(pipe), 0, 320, 240});
    if (!events.WaitFor("opened by the read")) {
      // Lets the writer's open return, so that the test ends.
      ::close(::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    }
    // Nothing tells when the read has gone from opening the file to waiting for its bytes; the
    // reader must go while it waits.
    QDeadlineTimer deadline(60000);
    while (!AThreadWaitsToRead(pipe) && !deadline.hasExpired()) QThread::msleep(5);
    EXPECT_TRUE(AThreadWaitsToRead(pipe)) << "the read never waited for the file";
  }
  events.Note("reader deleted");
  file.join();
  EXPECT_EQ(events.All(), (std::vector<std::string>{"opened by the read", "reader deleted",
                                                    "answered", "let go by the read"}));
  QCoreApplication::processEvents();
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(log.Count(L"video frame reader gone during a read"), 1);
}

// Where a program takes the frame module from: only from beside itself (or the file its setting
// names), never from the folder the build made it in, so a client copied elsewhere whose module
// is missing loads nothing that stands there; the log says why no frame is read.
TEST(VideoFrameModule, IsLoadedOnlyFromBesideTheProgram) {
  namespace fs = std::filesystem;
  const std::string video =
      MadeVideo({.name = "frames25.mp4", .rate = 25, .codec = {"-c:v", "libx264", "-bf", "0"}});
  const struct {
    const char* name;
    const char* beside;  // what stands beside the program under the module's name
    const char* setting;
    bool read;
    std::vector<std::wstring> logged;
  } cases[] = {
      {"the module beside the program", QV_VIDEO_FRAME_MODULE_PATH, nullptr, true, {}},
      {"no module beside the program, one where the build made it",
       nullptr,
       nullptr,
       false,
       {L"video frame module libQvVideoFrame.so not loaded: ",
        L"/libQvVideoFrame.so: cannot open shared object file"}},
      {"a file that is no library beside the program",
       QV_VIDEO_FRAME_PROBE,
       nullptr,
       false,
       {L"video frame module libQvVideoFrame.so not loaded: ", L"/libQvVideoFrame.so: "}},
      {"the setting names the module", nullptr, QV_VIDEO_FRAME_MODULE_PATH, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempFolder folder;
    const fs::path program = folder.path() / "probe";
    fs::copy_file(QV_VIDEO_FRAME_PROBE, program);
    fs::permissions(program, fs::perms::owner_all);
    if (c.beside != nullptr) fs::copy_file(c.beside, folder.path() / "libQvVideoFrame.so");
    fs::create_directories(folder.path() / "log");
    std::vector<std::string> args = {(folder.path() / "log").string(), video};
    if (c.setting != nullptr) args.push_back(c.setting);
    platform::ChildProcess probe;
    platform::ChildProcessOptions options;
    options.program = program.string();
    options.args = args;
    options.captureOutput = false;
    ASSERT_EQ(probe.Start(options), 0);
    ASSERT_TRUE(probe.WaitForExit(std::chrono::minutes(2)));
    EXPECT_EQ(probe.ExitCode(), c.read ? 0 : 1);
    std::wstring log;
    for (const auto& entry : fs::directory_iterator(folder.path() / "log"))
      log += platform::Utf16LeBytesToWide(testing_support::ReadBytes(entry.path()));
    for (const std::wstring& text : c.logged) {
      EXPECT_NE(log.find(text), std::wstring::npos) << platform::WideToUtf8String(log);
    }
    if (c.logged.empty()) {
      EXPECT_EQ(log.find(L"not loaded"), std::wstring::npos) << platform::WideToUtf8String(log);
    }
  }
}

}  // namespace
