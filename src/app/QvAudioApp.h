#pragma once

#include <memory>
#include <string>

class QApplication;

// The application object: the log, the media-file library, the message manager, the logic and
// the one message loop.
class QvAudioApp {
 public:
  QvAudioApp(int argc, char** argv);
  ~QvAudioApp();
  bool Init();
  void Run();

  // With the probe on, the program prints one line on stdout for each moment a test or the
  // start-up benchmark waits for: "painted" (the main window's first paint), "activated" (a
  // second start reached this one).
  static void SetFirstPaintProbe(bool enabled);
  static void Probe(const char* line);

 private:
  int _argc;
  char** _argv;
  std::unique_ptr<QApplication> _app;
};

// Configures the process logger: the per-user "Log" folder, base name "QvAudio", level 5,
// 80 MiB for the whole folder.
void InitAppLogger();
