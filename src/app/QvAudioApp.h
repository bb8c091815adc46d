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

  // Called once the main window has painted for the first time.
  static void SetFirstPaintProbe(bool enabled);

 private:
  int _argc;
  char** _argv;
  std::unique_ptr<QApplication> _app;
};

// Configures the process logger: the per-user "Log" folder, base name "QvAudio", level 5,
// 80 MiB for the whole folder.
void InitAppLogger();
