#pragma once

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "journey/DesktopStandIns.h"
#include "journey/UiProbe.h"
#include "journey/XSession.h"
#include "standin/StandinProcess.h"
#include "support/TempFolder.h"

namespace journey {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The main window's title, by which the journeys find it.
inline constexpr char kMain[] = "Vuzad";

// Polls `done` until it holds or the bound passed: the client is another process that tells
// the test nothing, so asking again is the only way to know.
template <class F>
bool PollUntil(F done, std::chrono::milliseconds bound) {
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(100ms);
  }
}

// One journey: an X server, the local service program and the real client, all its own, with a
// home folder whose name has CJK characters and a space, as some users' have. Every step that
// fails keeps a picture of the screen (QV_JOURNEY_SHOTS, else the build's journey-shots folder).
class Journey : public ::testing::Test {
 protected:
  Journey() = default;
  // A journey on a screen of its own size.
  Journey(int width, int height) : x(width, height) {}
  void SetUp() override;
  void TearDown() override;

  // Starts the client program (again, after an earlier run ended) and waits until its main window
  // shows where it laid it out.
  bool StartClient();
  // Starts it and returns at once, as a person's double click does not wait either.
  void LaunchClient();
  // Starts the program once more beside the running client, as a person does from a menu or a
  // terminal, and waits for that second process to end; its exit code, or -1000 when it did not
  // end within the bound (it is then killed).
  int StartAgain(std::chrono::milliseconds bound = 60s);
  // Waits for the client to end by itself; its exit code, -signal, or -1000 when it did not end
  // within the bound (it is then killed).
  int WaitForClientExit(std::chrono::milliseconds bound = 60s);
  // Stops the client (SIGSTOP) or lets it go on (SIGCONT), as a machine busy elsewhere holds a
  // program back: the input sent meanwhile waits for it. True once it has stopped or gone on.
  bool HoldClient(bool hold);
  // False once the client has ended (a crash included).
  bool ClientRunning() const;
  // The running client's process id; -1 when none runs.
  pid_t ClientPid() const { return _client; }
  // Ends the client with the signal, as the system or a crash does, without a word to it; true
  // once it has ended by that signal.
  bool KillClientWith(int signal);

  // The windows as the client laid them out now.
  std::vector<UiWindow> Windows() const;
  // The control that has the keys in the shown window of that title; none when no control has
  // them or no such window shows. `text` gets what a person reads on it: a navigation entry's
  // tool name, else its own text or the first inside it.
  std::optional<UiControl> KeysIn(const std::string& title, std::string* text = nullptr) const;
  // Presses the key once and waits, as a person watches the frame go, until the keys have moved
  // in that window (or the bound passed); the control that has them then. Tab out of the speech
  // editor, which types Tab into its text, is ctrl+Tab.
  std::optional<UiControl> PressAndWatch(const std::string& key, const std::string& title,
                                         std::chrono::milliseconds bound = 10s);
  // Presses the key, each time as PressAndWatch, until the control with the keys in that window
  // satisfies `match` (given it and the text on it); at most `presses` times, else the step fails.
  bool KeyUntil(const std::string& step, const std::string& key,
                const std::function<bool(const UiControl&, const std::string&)>& match,
                const std::string& title, int presses = 60);
  // Waits until some shown window satisfies `match`; fails the step (with a picture) otherwise.
  std::optional<UiWindow> WaitForWindow(const std::string& step,
                                        const std::function<bool(const UiWindow&)>& match,
                                        std::chrono::milliseconds bound = 30s);
  std::optional<UiWindow> WaitForTitle(const std::string& title,
                                       std::chrono::milliseconds bound = 30s);
  // Waits until no shown window has the title.
  bool WaitForNoTitle(const std::string& title, std::chrono::milliseconds bound = 30s);
  // Waits for a visible, enabled control of the window that lies wholly inside the window (what a
  // person can click), then clicks its centre.
  bool ClickControl(const std::string& title, const std::string& name, const std::string& text = {},
                    int button = 1);
  // Clicks a text field and waits, as a person watching for the caret does, until its window has
  // the keys and the field the focus: keys typed sooner go wherever the focus was (under a window
  // manager the window is activated a moment after the click).
  bool ClickToType(const std::string& title, const std::string& name);
  // Clicks the visible text (a label, a button caption, a tree row) in the window.
  bool ClickText(const std::string& title, const std::string& text, int button = 1);
  // The voice the speech editor of the window (main window or speech pop-up) shows once the
  // service's voice list is in.
  std::optional<UiControl> WaitForVoice(const std::string& title);
  // With the voice button of the window focused, picks another voice with the keys alone:
  // Return opens the picker, Tab goes round to the groups, Down and Tab reach the cards, Right
  // the next card and Return picks it. True once the button shows a voice other than `before`;
  // `shots` keeps pictures of the focus frame on a group and on a card.
  bool PickVoiceWithKeys(const std::string& title, const std::string& before, bool shots = false);
  // Pastes the text into that editor and waits until the editor shows it.
  bool PasteIntoEditor(const std::string& title, const std::string& text);
  // Answers the file or folder dialog that is open with a path, typed (pasted) into its name
  // field as a person does, and waits for the dialog to close.
  bool AnswerFileDialog(const fs::path& path);
  // Opens 视频转语音 in the main window and adds the video through its file dialog; true once
  // the list shows it under `listedName`.
  bool ListVideoOnVideoToAudio(const fs::path& video, const std::string& listedName);
  // Answers a save dialog with a path and the file type at `typeRow` (from 1) of its type list,
  // chosen from the list as a person does, and waits for the dialog to close.
  bool AnswerSaveDialog(const fs::path& path, int typeRow);
  // The same, where the dialog should ask before it replaces an existing file: true when it
  // asked; the question is answered "No" and the dialog then cancelled, so nothing is saved.
  bool SaveDialogAsksToReplace(const fs::path& path, int typeRow);
  // Answers the client's message box that asks `question` with its OK button and waits for the
  // box to close.
  bool Confirm(const std::string& question);
  // Closes the main window and, when the close prompt asks, chooses to quit; the exit code.
  int QuitThroughClosePrompt();
  // Waits for a finished media file of the extension in the folder (and below) that is not one
  // of the `known` ones; empty (the step failed) when none came within the bound.
  fs::path WaitForNewFile(const fs::path& folder, const std::string& extension,
                          const std::vector<fs::path>& known = {},
                          std::chrono::milliseconds bound = 240s);
  // A control's state, waited for until `match` holds.
  std::optional<UiControl> WaitForControl(const std::string& step, const std::string& title,
                                          const std::string& name,
                                          const std::function<bool(const UiControl&)>& match,
                                          std::chrono::milliseconds bound = 30s);

  // A picture of the screen named after the test and the step; its path.
  std::string Shot(const std::string& step);
  // Fails the step with a picture.
  void FailStep(const std::string& step, const std::string& why);

  // The client's log of this run so far, as UTF-8.
  std::string ClientLog() const;
  std::string ClientStderr() const;
  // Files in the per-user "Dump" folder (a crash leaves one there).
  std::vector<fs::path> Dumps() const;
  // What the client asked the desktop to open or show (a file manager, the default player), one
  // line per request: the opener program's name and its arguments. The journey's X server has
  // no desktop, so stand-ins of "xdg-open" and "dbus-send" on the client's PATH write them down;
  // the file manager is taken as absent from the session bus.
  std::vector<std::string> DesktopRequests() const;
  // Makes the stand-in of that desktop program end with `answer` from now on: 0 for done; for
  // "xdg-open" 3 when no program takes the file, for "dbus-send" 1 when no file manager answers.
  // A delay makes it answer that many seconds after it has written the request down, as a
  // busy desktop does.
  void DesktopProgram(const std::string& name, int answer, int delaySeconds = 0);

  fs::path Home() const { return _home; }
  fs::path UserFolder() const { return _home / "data" / "qvdxVuzad"; }
  // The output folder the client is given before its first start: the one it chooses itself
  // where the home folder's disk is the only one.
  fs::path DefaultOutputFolder() const { return _home / "qvdxAudioOutput"; }
  // A folder for the test's own media.
  fs::path Media() const { return _media.path(); }

  XSession x;
  std::unique_ptr<standin::StandinProcess> service;

 private:
  void KillClient();
  // Starts the program with the journey's environment, its output added to the client's.
  pid_t SpawnProgram() const;
  // Whether the X server shows the window where the program laid it out. The program lists a
  // window as soon as it asks for it to be shown; a window manager maps and places it a moment
  // later, on a busy machine many moments, and a click sent before lands on what was there.
  bool ShownAsLaidOut(const UiWindow& w) const;
  // Clicks the centre of the first control of the window that matches and a person can click.
  bool ClickFirst(const std::string& step, const std::string& title,
                  const std::function<bool(const UiControl&)>& match, int button);
  // The open file dialog with the path pasted into its name field.
  // Waits until a window of the class has the keyboard, as a person sees the dialog come to
  // the front before typing: a window shown is not yet the one keys go to.
  std::optional<UiWindow> WaitForKeyboard(const std::string& step, const std::string& cls);
  std::optional<UiWindow> PasteIntoDialog(const fs::path& path);
  bool AcceptDialog(const fs::path& path);
  // The save dialog with the path typed and the type at `typeRow` chosen; saving is left to do.
  bool FillSaveDialog(const fs::path& path, int typeRow);

  testing_support::TempFolder _root;
  testing_support::TempFolder _media;
  DesktopStandIns _desktop{_root.path() / "desktop"};
  fs::path _home;
  std::string _probe;
  pid_t _client = -1;
  int _clientPidFd = -1;
  int _shots = 0;
};

// FFmpeg's hidden staging files in the folder and below.
std::vector<fs::path> StagingFiles(const fs::path& folder);
// Whether FFmpeg has begun to write one of them (the client makes it empty before).
bool StagingFileWritten(const fs::path& folder);
// The processes whose command line names the text, as "pid command line".
std::vector<std::string> ProcessesNaming(const std::string& text);
// Runs a program and returns what it printed (standard output and error).
std::string Capture(const std::string& program, const std::vector<std::string>& args);
// ffmpeg with the arguments; true when it made its output.
bool MakeMedia(const std::vector<std::string>& args);
// ffprobe's view of a media file.
struct MediaFacts {
  int audioStreams = 0;
  int videoStreams = 0;
  double seconds = 0;
};
MediaFacts Probe(const fs::path& file);
// Mean volume in dB of the file's sound, of a range when `length` > 0; -1000 when none.
double MeanVolume(const fs::path& file, double start = 0, double length = 0);
// Files in the folder and its sub-folders with the extension (".mp3"), newest last.
std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension);

}  // namespace journey
