#pragma once

// A sound server of the test's own: PulseAudio with one sink that plays into nothing, whose
// sound is read back by recording the sink's monitor, and which gives a new stream the volume and
// mute an earlier stream of its kind had, as a desktop's does. This process and the programs it
// starts reach it (and nothing else) through PULSE_SERVER.
#include <QProcess>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToneClock.h"
#include "duilib/TestWindow.h"
#include "support/TempFolder.h"

namespace sound_server {

constexpr int kRate = 48000;

class SoundServer {
 public:
  SoundServer() {
    std::filesystem::create_directories(_dir.path() / "home");
    std::filesystem::create_directories(_dir.path() / "run");
    std::filesystem::permissions(_dir.path() / "run", std::filesystem::perms::owner_all);
    _dir.Write("server.pa",
               "load-module module-stream-restore\n"
               "load-module module-null-sink sink_name=preview rate=48000\n"
               "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                   _dir.Utf8("run/native") + "\nset-default-sink preview\n");
    // A client that finds no server must not start a private one of the user's.
    _dir.Write("client.conf", "autospawn = no\n");
    setenv("PULSE_SERVER", ("unix:" + _dir.Utf8("run/native")).c_str(), 1);
    setenv("PULSE_CLIENTCONFIG", _dir.Utf8("client.conf").c_str(), 1);
    setenv("PULSE_COOKIE", _dir.Utf8("home/cookie").c_str(), 1);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString(_dir.Utf8("home")));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(_dir.Utf8("run")));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(_dir.Utf8("home")));
    _server.setProcessEnvironment(env);
    _server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that dies takes its server with it: one left behind would keep the test's output
    // open, and ctest would wait on it to its time-out.
    _server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Start();
  }
  ~SoundServer() {
    _server.terminate();
    if (!_server.waitForFinished(10000)) _server.kill();
    _server.waitForFinished(10000);
  }
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  bool Started() const { return _started; }

  // Holds the server still (it takes connections and answers nothing), or lets it go on.
  void Freeze(bool frozen) {
    if (_server.processId() > 0)
      ::kill(static_cast<pid_t>(_server.processId()), frozen ? SIGSTOP : SIGCONT);
  }

  // Ends the server at once, as a crash would: its clients' streams fail where they stand.
  void Kill() {
    _server.kill();
    _server.waitForFinished(30000);
  }
  // Starts the server (again, after Kill: as a desktop's restarts when its devices change),
  // under the same address; true once it answers.
  bool Start() {
    _server.start("pulseaudio",
                  {"-n", "-F", QString::fromStdString(_dir.Utf8("server.pa")), "--daemonize=no",
                   "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error"});
    _started = _server.waitForStarted(30000) &&
               duitest::RunUntil([] { return Run("pactl", {"info"}).ok; }, 60000);
    return _started;
  }

  struct Output {
    bool ok = false;
    std::string text;
  };
  static Output Run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    Output out;
    out.ok =
        p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    out.text = p.readAllStandardOutput().toStdString();
    return out;
  }

  // Leaves the server remembering a muted stream of the role: one played and muted in the
  // server's mixer, as a user or another program may have done.
  bool RememberMuted(const std::string& role, const std::string& wav) {
    QProcess player;
    player.start("paplay", {QString::fromStdString("--property=media.role=" + role),
                            QString::fromStdString(wav)});
    std::string index;
    const bool playing = player.waitForStarted(30000) &&
                         duitest::RunUntil(
                             [&] {
                               index = Run("pactl", {"list", "short", "sink-inputs"}).text;
                               return !index.empty();
                             },
                             30000);
    const bool muted =
        playing && Run("pactl", {"set-sink-input-mute",
                                 QString::fromStdString(index.substr(0, index.find('\t'))), "1"})
                       .ok;
    player.kill();
    player.waitForFinished(10000);
    return muted;
  }

  // What the sink plays from the recording's making to Stop, 16-bit at kRate, mono or the
  // sink's two channels interleaved.
  class Recording {
   public:
    // latencyMs: the latency the recorder asks of the sink's monitor, which the sink's own
    // follows (a desktop's recorder or meter asks for 20 ms or so); 0 asks for none, as parec
    // does by default, and the sink's latency is then up to two seconds.
    explicit Recording(const std::string& path, int latencyMs = 20, int channels = 1)
        : _path(path) {
      _recorder.setStandardOutputFile(QString::fromStdString(path));
      _recorder.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
      QStringList args = {"--device=preview.monitor", "--format=s16le",
                          QString("--channels=%1").arg(channels), "--rate=48000", "--raw"};
      if (latencyMs > 0) args << QString("--latency-msec=%1").arg(latencyMs);
      _recorder.start("parec", args);
      // The recorder may take a second to reach the server on a busy machine; the sink plays
      // silence while nothing else plays, so its first bytes say that it records.
      std::error_code error;
      _recording =
          _recorder.waitForStarted(30000) &&
          duitest::RunUntil([&] { return std::filesystem::file_size(path, error) > 0 && !error; },
                            30000);
    }
    bool Started() const { return _recording; }
    // How many samples have been recorded so far (of every channel).
    std::size_t Recorded() const {
      std::error_code error;
      const auto bytes = std::filesystem::file_size(_path, error);
      return error ? 0 : static_cast<std::size_t>(bytes / 2);
    }
    // The samples recorded.
    std::vector<int16_t> Stop() {
      _recorder.terminate();
      if (!_recorder.waitForFinished(10000)) _recorder.kill();
      _recorder.waitForFinished(10000);
      std::ifstream in(_path, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), {});
      std::vector<int16_t> samples(bytes.size() / 2);
      std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
      return samples;
    }

   private:
    std::string _path;
    QProcess _recorder;
    bool _recording = false;
  };

  std::string Path(const std::string& name) const { return _dir.Utf8(name); }

  // The one stream playing into the sink, as the mixer lists it; empty when none or several.
  static std::string OnlyStream() {
    const std::string list = Run("pactl", {"list", "short", "sink-inputs"}).text;
    const auto end = list.find('\n');
    if (list.empty() || (end != std::string::npos && end + 1 < list.size())) return {};
    return list.substr(0, list.find('\t'));
  }
  // Sets the stream's volume in the mixer, in percent, as a user does.
  static bool SetStreamVolume(const std::string& stream, int percent) {
    return Run("pactl", {"set-sink-input-volume", QString::fromStdString(stream),
                         QString::number(percent) + "%"})
        .ok;
  }
  // The stream's volume in the mixer, in percent of the first channel; -1 when unknown.
  static int StreamVolume(const std::string& stream) {
    const std::string list = Run("pactl", {"list", "sink-inputs"}).text;
    const auto at = list.find("Sink Input #" + stream + "\n");
    if (at == std::string::npos) return -1;
    const auto volume = list.find("Volume:", at);
    const auto percent = list.find('%', volume);
    if (volume == std::string::npos || percent == std::string::npos) return -1;
    const auto slash = list.rfind('/', percent);
    return std::atoi(list.substr(slash + 1, percent - slash - 1).c_str());
  }

 private:
  testing_support::TempFolder _dir;
  QProcess _server;
  bool _started = false;
};

// One channel of an interleaved recording of `channels`.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& samples, int channels, int which) {
  std::vector<int16_t> out;
  out.reserve(samples.size() / static_cast<std::size_t>(channels));
  for (std::size_t i = static_cast<std::size_t>(which); i < samples.size();
       i += static_cast<std::size_t>(channels)) {
    out.push_back(samples[i]);
  }
  return out;
}

// The mean levels of the recording's windows of `windowMs`, one starting every `stepMs`, in dB of
// full scale (-200 for digital silence).
inline std::vector<double> WindowLevels(const std::vector<int16_t>& samples, int windowMs,
                                        int stepMs = 100) {
  const std::size_t window = static_cast<std::size_t>(kRate) * windowMs / 1000;
  const std::size_t kStep = static_cast<std::size_t>(kRate) * stepMs / 1000;
  std::vector<double> levels;
  for (std::size_t start = 0; start + window <= samples.size(); start += kStep) {
    double squares = 0;
    for (std::size_t i = start; i < start + window; ++i) {
      const double x = samples[i] / 32768.0;
      squares += x * x;
    }
    levels.push_back(squares > 0 ? 10 * std::log10(squares / static_cast<double>(window)) : -200);
  }
  return levels;
}

// Tones told apart from each other (ToneClock.h).
using tone_clock::ToneLevels;

}  // namespace sound_server
