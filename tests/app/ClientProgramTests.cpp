// The client program Vuzad itself, started offscreen with a per-user folder of its own, as the
// run command starts it. Cases run one after another in this one program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/MakerCatalogues.h"
#include "service/MakerWebService.h"
#include "service/ServiceSupport.h"
#include "standin/StandinProcess.h"
#include "support/ClientFolders.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// One run of the client with its standard output read line by line.
class Client {
 public:
  // With `heldAtStart` the program is stopped as soon as it runs, before it does anything of
  // its own, until Resume.
  Client(const std::map<std::string, std::string>& env, const fs::path& errFile,
         bool heldAtStart = false, const std::string& program = VUZAD_PATH) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    _pid = ::fork();
    if (_pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (err >= 0) ::dup2(err, STDERR_FILENO);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      // A traced program stops when its exec has been done.
      if (heldAtStart) ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    _out = out[0];
    if (heldAtStart) {
      int status = 0;
      ::waitpid(_pid, &status, 0);
    }
  }
  void Resume() { ::ptrace(PTRACE_DETACH, _pid, nullptr, nullptr); }
  // The shared libraries it has mapped now.
  std::string Maps() const {
    std::ifstream in("/proc/" + std::to_string(_pid) + "/maps");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // Whether it has not ended (a stopped program has not).
  bool Running() {
    if (_ended) return false;
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }
  ~Client() {
    if (_pid > 0 && !_ended) {
      ::kill(_pid, SIGKILL);
      ::waitpid(_pid, nullptr, 0);
    }
    if (_out >= 0) ::close(_out);
  }
  // Waits for the line, at most `bound`; false when the program ended or the time ran out.
  bool WaitForLine(const std::string& wanted, std::chrono::milliseconds bound = 60s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      for (std::size_t at; (at = _buffer.find('\n')) != std::string::npos;) {
        const std::string line = _buffer.substr(0, at);
        _buffer.erase(0, at + 1);
        if (line == wanted) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{_out, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char chunk[512];
      const ssize_t n = ::read(_out, chunk, sizeof(chunk));
      if (n <= 0) return false;
      _buffer.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The exit code, or -signal; waits at most `bound` before it kills the program.
  int Wait(std::chrono::milliseconds bound = 60s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    int status = 0;
    while (::waitpid(_pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) {
        ::kill(_pid, SIGKILL);
        ::waitpid(_pid, &status, 0);
        break;
      }
      // Draining the output keeps a chatty program from blocking on a full pipe.
      pollfd p{_out, POLLIN, 0};
      if (::poll(&p, 1, 50) > 0) {
        char chunk[512];
        if (::read(_out, chunk, sizeof(chunk)) > 0) continue;
      }
    }
    _ended = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  void Signal(int signo) { ::kill(_pid, signo); }
  // How many bytes of its output wait unread; safe from any thread.
  int UnreadOutput() const {
    int pending = 0;
    return ::ioctl(_out, FIONREAD, &pending) == 0 ? pending : -1;
  }

 private:
  pid_t _pid = -1;
  int _out = -1;
  std::string _buffer;
  bool _ended = false;
};

std::string ReadUtf16Log(const fs::path& folder) {
  std::string text;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The banners are plain ASCII dashes around CJK text: keep the low bytes of each unit and
    // mark the rest, enough to find the ASCII parts and the exit of each run.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text += bytes[i + 1] == 0 ? bytes[i] : '?';
    }
  }
  return text;
}

class ClientProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Runtime());
    fs::permissions(Runtime(), fs::perms::owner_all, fs::perm_options::replace);
    env = {{"HOME", home.str()},
           {"XDG_DATA_HOME", (home.path() / "data").string()},
           {"XDG_CONFIG_HOME", (home.path() / "config").string()},
           {"XDG_RUNTIME_DIR", Runtime().string()},
           {"QT_QPA_PLATFORM", "offscreen"},
           {"QV_STARTUP_PROBE", "1"},
           // No real service is ever reached: every host is a closed local port.
           {"QV_URL_INI", WriteUrlIni("http://127.0.0.1:9").string()}};
    testing_support::KeepClientFoldersIn(UserFolder(), home.path() / "store",
                                         home.path() / "output");
  }
  fs::path Runtime() const { return home.path() / "run"; }
  // The client's log, read again until it holds every text or the bound passed: it is written
  // by a thread of another process, which tells nobody.
  std::string WaitForLog(const std::vector<std::string>& texts, std::chrono::seconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      std::string log = ReadUtf16Log(UserFolder() / "Log");
      const bool all = std::all_of(texts.begin(), texts.end(), [&](const std::string& text) {
        return log.find(text) != std::string::npos;
      });
      if (all || std::chrono::steady_clock::now() >= end) return log;
      std::this_thread::sleep_for(100ms);
    }
  }
  fs::path UserFolder() const { return home.path() / "data" / "qvdxVuzad"; }
  fs::path ErrFile() const { return home.path() / "stderr.txt"; }
  std::string Stderr() const {
    std::ifstream in(ErrFile());
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  fs::path WriteUrlIni(const std::string& root) {
    const fs::path file = home.path() / "QvAudioUrl.ini";
    std::ofstream out(file);
    out << "[Param]\napi_domain=" << root << "/\n";
    for (const char* key :
         {"storage_domain", "ocr_domain", "speech_domain", "ssml_domain", "download_domain"}) {
      out << key << "=" << root << "\n";
    }
    out << "sign_salt=" << standin::kTestSignSalt
        << "\nclient_apikey=" << standin::kTestClientApiKey
        << "\ntts_appkey=" << standin::kTestTtsAppKey << "\n";
    return file;
  }

  testing_support::TempFolder home;
  std::map<std::string, std::string> env;
};

TEST_F(ClientProgram, OpensItsWindowAndEndsCleanlyOnSigterm) {
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
  const std::string log = ReadUtf16Log(UserFolder() / "Log");
  EXPECT_NE(log.find("asked to stop"), std::string::npos);
  EXPECT_NE(log.find("MainWnd::FinishExit"), std::string::npos);
  // The exit banner is the last entry of the run.
  EXPECT_NE(log.rfind("QvAudio | Line"), std::string::npos);
}

// A start pays for no job it has not been asked to do: once its window stands and the work
// left until after the first picture has run, none of the libraries of a preview, a playback,
// the sound server's question or a paused frame is loaded, and neither libvlc's instance nor
// the media-file library was made. A second start is what says the window's thread has gone
// past that work: its hand-over is handled after it.
TEST_F(ClientProgram, AnIdleStartLoadsNoLibraryOfAJobItWasNotAskedFor) {
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  Client second(env, ErrFile());
  EXPECT_EQ(second.Wait(30s), 0);
  ASSERT_TRUE(client.WaitForLine("activated"));
  const std::string maps = client.Maps();
  ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos) << maps;
  const struct {
    const char* library;
    const char* job;
  } loadedLater[] = {
      {"/libvlc.so", "the video preview"},
      {"/libvlccore.so", "the video preview"},
      {"/vlc/plugins/", "the video preview's libvlc instance"},
      {"/libQvMedia.so", "a sound's playback (the media-file library)"},
      {"/libgstreamer-1.0", "a sound's playback (GStreamer)"},
      {"/libpulse", "the sound server's question and the volume"},
      {"/libsndfile", "the sound server's question (PulseAudio's codecs)"},
      {"/libQvVideoFrame.so", "the paused preview's exact frame"},
      {"/libavcodec", "the paused preview's exact frame (FFmpeg)"},
      {"/libQt6Network", "nothing but the test probe once"},
  };
  for (const auto& c : loadedLater) {
    EXPECT_EQ(maps.find(c.library), std::string::npos)
        << c.library << ", for " << c.job << ", is loaded at the start";
  }
  const std::string log = ReadUtf16Log(UserFolder() / "Log");
  EXPECT_EQ(log.find("libvlc_new"), std::string::npos) << log;
  EXPECT_EQ(log.find("GlobalInitMediaPlayer"), std::string::npos) << log;
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
}

TEST_F(ClientProgram, SecondStartHandsOverToTheFirst) {
  Client first(env, ErrFile());
  ASSERT_TRUE(first.WaitForLine("painted")) << Stderr();
  Client second(env, ErrFile());
  EXPECT_EQ(second.Wait(30s), 0);
  EXPECT_TRUE(first.WaitForLine("activated"));
  first.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
}

// Two desktop sessions of one user start the client at the same moment: two runtime folders,
// one data folder. Neither takes the other for a leftover, though the other may not hold its
// lock yet: here it has just started its program and done nothing more.
TEST_F(ClientProgram, ClientsOfTwoSessionsStartedTogetherBothRun) {
  std::map<std::string, std::string> otherSession = env;
  const fs::path otherRuntime = home.path() / "run2";
  fs::create_directories(otherRuntime);
  fs::permissions(otherRuntime, fs::perms::owner_all, fs::perm_options::replace);
  otherSession["XDG_RUNTIME_DIR"] = otherRuntime.string();
  Client second(otherSession, ErrFile(), true);
  Client first(env, ErrFile());
  ASSERT_TRUE(first.WaitForLine("painted")) << Stderr();
  EXPECT_TRUE(second.Running()) << Stderr();
  second.Resume();
  ASSERT_TRUE(second.WaitForLine("painted")) << Stderr();
  EXPECT_EQ(Stderr().find("leftover"), std::string::npos) << Stderr();
  first.Signal(SIGTERM);
  second.Signal(SIGTERM);
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

TEST_F(ClientProgram, StartsAgainAfterTheFirstDied) {
  {
    Client first(env, ErrFile());
    ASSERT_TRUE(first.WaitForLine("painted")) << Stderr();
    first.Signal(SIGKILL);
    EXPECT_EQ(first.Wait(), -SIGKILL);
  }
  // Its lock went with it; the socket file it left is taken over.
  Client again(env, ErrFile());
  ASSERT_TRUE(again.WaitForLine("painted")) << Stderr();
  again.Signal(SIGTERM);
  EXPECT_EQ(again.Wait(), 0);
}

TEST_F(ClientProgram, UnwritableUserFolderIsToldPlainly) {
  std::ofstream(home.path() / "blocked") << "a file where the data folder should be";
  env["XDG_DATA_HOME"] = (home.path() / "blocked" / "data").string();
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  EXPECT_NE(Stderr().find("无法写入"), std::string::npos) << Stderr();
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
}

// An X display of the test's own that takes connections and never answers: a listening socket
// where the X library looks first for display ":<n>", the abstract one, under a number nobody
// else holds.
class SilentDisplay {
 public:
  SilentDisplay() {
    for (int n = 300; n < 1000 && _fd < 0; ++n) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
      std::copy(path.begin(), path.end(), address.sun_path + 1);
      const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
      if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 &&
          ::listen(fd, 8) == 0) {
        _fd = fd;
        name = ":" + std::to_string(n);
      } else {
        ::close(fd);
      }
    }
  }
  ~SilentDisplay() {
    if (_fd >= 0) ::close(_fd);
  }
  std::string name;

 private:
  int _fd = -1;
};

// A display that is named but cannot be reached (a remote session that has dropped, a server
// that hangs): the start fails with its reason, as without any display, and is no crash.
TEST_F(ClientProgram, ADisplayThatCannotBeReachedFailsTheStartWithoutACrash) {
  const SilentDisplay silent;
  ASSERT_FALSE(silent.name.empty());
  const struct {
    const char* what;
    std::string display;
  } cases[] = {
      // They listen on 6000 and up, and not at all over TCP here.
      {"a port no X server listens on", "127.0.0.1:63"},
      // Within the start's bound, well before the wait's own.
      {"a display that takes the connection and never answers", silent.name},
  };
  env["QT_QPA_PLATFORM"] = "xcb";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    env["DISPLAY"] = c.display;
    fs::remove_all(UserFolder() / "Log");
    fs::remove(ErrFile());
    Client client(env, ErrFile());
    EXPECT_EQ(client.Wait(), 24) << Stderr();
    EXPECT_NE(Stderr().find("无法连接到显示"), std::string::npos) << Stderr();
    // The log tells why, and the exit banner ends it as it ends every run.
    const std::string log = ReadUtf16Log(UserFolder() / "Log");
    const std::size_t why = log.find("no window system");
    ASSERT_NE(why, std::string::npos) << log;
    EXPECT_NE(log.find("QvAudio\?\?\?\?-----", why), std::string::npos) << log;
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(UserFolder() / "Dump", error) || !fs::exists(UserFolder() / "Dump"));
  }
}

// An installation whose skin package beside the program cannot be read: the start fails with
// its reason, and what the start had written by then (a new user's settings and device id) is
// on the disk for the next start.
TEST_F(ClientProgram, ABrokenSkinPackageFailsTheStartAndKeepsWhatTheStartWrote) {
  const fs::path program = home.path() / "program" / "Vuzad";
  fs::create_directories(program.parent_path());
  fs::copy_file(VUZAD_PATH, program);
  std::ofstream(program.parent_path() / "Resource") << "not a skin package";
  Client client(env, ErrFile(), false, program.string());
  EXPECT_EQ(client.Wait(), 24) << Stderr();
  EXPECT_NE(Stderr().find("皮肤包"), std::string::npos) << Stderr();
  EXPECT_TRUE(fs::is_regular_file(UserFolder() / "ApplicationId" / "id"));
  EXPECT_TRUE(fs::is_regular_file(UserFolder() / "Config" / "QvAudioConfig.txt"));
}

TEST_F(ClientProgram, CorruptSettingsDoNotStopTheStart) {
  // The literal's length, embedded zero included, comes from the literal itself.
  const std::string garbage = "\xff\xfe[Param\x00\x01=\n\n==\x80\x81{{{[["s;
  fs::create_directories(UserFolder() / "Config");
  fs::create_directories(UserFolder() / "UserInfo");
  fs::create_directories(UserFolder() / "ApplicationId");
  for (const fs::path& file :
       {UserFolder() / "Config" / "QvAudioIniConfig.ini", UserFolder() / "Config" / "config.ini",
        UserFolder() / "Config" / "QvAudioConfig.txt",
        UserFolder() / "Config" / "QvAudioStorePath.txt",
        UserFolder() / "Config" / "client_adv3.ini", UserFolder() / "UserInfo" / "UserInfo",
        UserFolder() / "ApplicationId" / "id", UserFolder() / "config.ini"}) {
    std::ofstream(file, std::ios::binary) << garbage;
  }
  std::ofstream(env["QV_URL_INI"], std::ios::binary) << garbage;
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
}

TEST_F(ClientProgram, TalksToTheServiceStandIn) {
  standin::MakerWebService maker;
  ASSERT_TRUE(maker.Start());
  // The service offers its root over plain http, which the client refuses: the test's root
  // stays. An empty answer would send the client to its built-in root instead.
  Json::Value urls;
  urls["api_url"] = maker.Root();
  maker.Succeed(standin::kUrlConfigPath, urls);
  std::string root = maker.Root();
  root.pop_back();
  env["QV_URL_INI"] = WriteUrlIni(root).string();
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  // The voice catalogue is asked for as the main window opens.
  EXPECT_TRUE(maker.WaitForCalls("home/voice-template-new", 1, 30s))
      << Stderr() << ReadUtf16Log(UserFolder() / "Log");
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
}

// What the start asks the service for (its addresses, the voice catalogue, the statistics)
// goes out once the main window has drawn itself, and the answers still land: the addresses in
// the settings file, the catalogue in the window.
TEST_F(ClientProgram, TheStartsRequestsGoOutAfterTheFirstPaintAndTheirAnswersLand) {
  // Before the service, whose handlers use them until it stops.
  std::atomic<const Client*> watched{nullptr};
  std::mutex lock;
  std::vector<std::string> beforePaint;
  standin::MakerWebService maker;
  ASSERT_TRUE(maker.Start());
  // The probe's "painted" is the client's first output line and nobody reads it before the
  // requests came: a request that finds nothing written came before the picture.
  const auto record = [&](const std::string& path, standin::Reply reply) {
    return [&, path, reply](const standin::ServiceCall&) {
      const Client* client = watched.load();
      if (client == nullptr || client->UnreadOutput() <= 0) {
        std::lock_guard<std::mutex> guard(lock);
        beforePaint.push_back(path);
      }
      return reply;
    };
  };
  Json::Value urls;
  urls["api_url"] = maker.Root();
  urls["gw_url"] = "https://official.example/";
  maker.Handle(standin::kUrlConfigPath,
               record(standin::kUrlConfigPath, standin::MakerWebService::SuccessReply(urls)));
  maker.Handle(standin::kVoiceCataloguePath,
               record(standin::kVoiceCataloguePath,
                      standin::MakerWebService::SuccessReply(Json::Value(Json::objectValue))));
  maker.Handle("action/collect", record("action/collect", standin::MakerWebService::SuccessReply(
                                                              Json::Value(Json::objectValue))));
  std::string root = maker.Root();
  root.pop_back();
  env["QV_URL_INI"] = WriteUrlIni(root).string();
  Client client(env, ErrFile(), /*heldAtStart=*/true);
  watched = &client;
  client.Resume();
  for (const char* path : {standin::kUrlConfigPath, standin::kVoiceCataloguePath}) {
    EXPECT_TRUE(maker.WaitForCalls(path, 1, 60s)) << path << Stderr();
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_TRUE(beforePaint.empty()) << "asked before the first paint: " << beforePaint.front();
  }
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  const std::string log = WaitForLog({"end GetAnchorList"}, 30s);
  EXPECT_NE(log.find("end GetAnchorList"), std::string::npos) << log;
  // Written by the client's worker, which tells nobody: read again until it is there.
  const auto settings = [&] {
    std::ifstream in(env["QV_URL_INI"]);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string official = "official_url=https://official.example/";
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (settings().find(official) == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_NE(settings().find(official), std::string::npos) << settings();
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
  watched = nullptr;
}

// The run command's set-up: the local service program on loopback, the client's service
// settings in the program's own file for this run.
TEST_F(ClientProgram, LoadsTheVoiceCatalogueFromTheLocalServiceProgram) {
  standin::StandinProcess service(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(service.Ready()) << service.Output();
  env["QV_URL_INI"] = (service.ConfigFolder().path() / "QvAudioUrl.ini").string();
  Client client(env, ErrFile());
  ASSERT_TRUE(client.WaitForLine("painted")) << Stderr();
  // The catalogue answer, and the address settings answer, which must leave the service root
  // in place.
  const std::string log = WaitForLog({"end GetAnchorList", "service root refused"}, 30s);
  EXPECT_NE(log.find("end GetAnchorList"), std::string::npos);
  EXPECT_NE(log.find("service root refused"), std::string::npos);
  client.Signal(SIGTERM);
  EXPECT_EQ(client.Wait(), 0);
  std::ifstream urls(env["QV_URL_INI"]);
  const std::string settings((std::istreambuf_iterator<char>(urls)), {});
  EXPECT_NE(settings.find("api_domain=" + service.BaseUrl() + "/"), std::string::npos) << settings;
  // The user's own settings file was never made.
  EXPECT_FALSE(fs::exists(UserFolder() / "Config" / "QvAudioUrl.ini"));
}

}  // namespace
