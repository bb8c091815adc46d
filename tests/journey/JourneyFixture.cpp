#include "journey/JourneyFixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "platform/Unicode.h"
#include "support/ClientFolders.h"
#include "support/ProgramOutput.h"

namespace journey {

namespace {

// A variable that is set but empty counts as unset, so pictures then go to the folder fixed at
// build time.
std::string ShotFolder() {
  if (const char* folder = std::getenv("QV_JOURNEY_SHOTS"); folder && *folder) return folder;
  return QV_JOURNEY_SHOT_DIR;
}

// QV_JOURNEY_SHOT_ALL=1 keeps a picture before every click, for a reviewer's look at each step.
bool ShootEveryStep() {
  const char* all = std::getenv("QV_JOURNEY_SHOT_ALL");
  // Only the first character is looked at: "1" and "10" turn it on, "true" and "0" do not.
  return all && *all == '1';
}

// Works byte by byte: "a b.c" becomes "a-b-c", and in the C locale a CJK character, three bytes in
// UTF-8, becomes three dashes. Different steps can therefore end up with the same name; the
// running number in Shot keeps their files apart.
std::string SafeName(std::string text) {
  for (char& c : text) {
    // The cast is needed because isalnum is undefined for negative values, and bytes of UTF-8 text
    // are negative where char is signed.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  }
  return text;
}

// A file that cannot be opened reads as empty text, so asking for output before the first launch
// is not an error.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

// A failed ASSERT leaves this method at once and gtest skips the test body, yet TearDown still
// runs. TearDown therefore has to cope with a client never started and a service never made.
void Journey::SetUp() {
  ASSERT_TRUE(x.Ready()) << "no X server (Xvfb with XTest)";
  _home = _root.path() / "家 目录";
  fs::create_directories(_home / "run");
  // This folder becomes XDG_RUNTIME_DIR, which has to be open to its owner alone; "replace" drops
  // whatever rights the umask left for others.
  fs::permissions(_home / "run", fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_TRUE(x.StartSessionBus((_home / "run").string())) << "no session bus (dbus-daemon)";
  // The folders a one-disk machine's client chooses, whatever else this machine has mounted.
  testing_support::KeepClientFoldersIn(UserFolder(), _home / "qvdxVuzad", DefaultOutputFolder());
  // The same path goes to the client as QV_UI_PROBE and to ReadWindows, which is how the two meet.
  _probe = (_root.path() / "ui.sock").string();
  // The starting answers: opening a file works, and no file manager answers on the bus. A test may
  // change either later.
  DesktopProgram("xdg-open", 0);
  DesktopProgram("dbus-send", 1);
  // The service has to exist before any launch, since SpawnProgram takes the client's
  // configuration path from it.
  service = std::make_unique<standin::StandinProcess>(QV_STANDIN_PROGRAM);
  ASSERT_TRUE(service->Ready()) << service->Output();
}

void Journey::DesktopProgram(const std::string& name, int answer, int delaySeconds) {
  _desktop.Program(name, answer, delaySeconds);
}

void Journey::TearDown() {
  // All this is gathered before the client is killed, while its windows are still on the screen
  // for the picture.
  if (HasFailure()) {
    Shot("at-end");
    // Prints at most the last 6000 bytes: a log of 10000 bytes starts at offset 4000, a shorter
    // one at 0.
    std::cerr << "client log (tail):\n"
              << ClientLog().substr(ClientLog().size() > 6000 ? ClientLog().size() - 6000 : 0)
              << "\nclient stderr:\n"
              << ClientStderr() << "\n";
  }
  // The client goes first, so it does not run on against a service that has already been taken
  // away.
  KillClient();
  service.reset();
}

bool Journey::StartClient() {
  LaunchClient();
  return WaitForWindow(
             "main window",
             [&](const UiWindow& w) {
               // The title alone is not enough: the close button shows that the controls are
               // there, and the placement check that a click will land where the client's
               // coordinates say.
               return w.title == "Vuzad" && w.Find("btn_close") != nullptr && ShownAsLaidOut(w);
             },
             120s)
      .has_value();
}

// An earlier client is killed and reaped first, so the two members describe one child at a time.
void Journey::LaunchClient() {
  KillClient();
  _client = SpawnProgram();
  // A pidfd turns readable when its process ends, which gives the exit waits a time bound that
  // waitpid lacks. It is opened while the child is still unreaped, so the id cannot have passed to
  // another process.
  _clientPidFd = static_cast<int>(::syscall(SYS_pidfd_open, _client, 0));
}

// Leaves the members alone and hands the child to the caller, who must reap it. That lets
// StartAgain run a second process without losing track of the first.
pid_t Journey::SpawnProgram() const {
  const std::map<std::string, std::string> env = {
      {"HOME", _home.string()},
      {"XDG_DATA_HOME", (_home / "data").string()},
      {"XDG_CONFIG_HOME", (_home / "config").string()},
      {"XDG_RUNTIME_DIR", (_home / "run").string()},
      {"DBUS_SESSION_BUS_ADDRESS", x.SessionBus()},
      {"DISPLAY", x.Name()},
      {"QT_QPA_PLATFORM", "xcb"},
      {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
      {"QV_URL_INI", (service->ConfigFolder().path() / "QvAudioUrl.ini").string()},
      {"QV_UI_PROBE", _probe},
      {"PATH", _desktop.Folder().string() + ":" +
                   (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")},
  };
  const std::string err = (_root.path() / "client-stderr.txt").string();
  const pid_t pid = ForkTiedToTest();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    // Append mode lets restarts and a second process beside the client add to one file without
    // overwriting each other's output.
    const int out = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    // The last argument makes these values replace inherited ones. If the exec fails, the child
    // leaves with 127 through _exit, so the test program's exit handlers and copied output buffers
    // are not run a second time.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execl(VUZAD_PATH, VUZAD_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int Journey::StartAgain(std::chrono::milliseconds bound) {
  const pid_t second = SpawnProgram();
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, second, 0));
  // The poll returns when the process ends or the bound passes; its result is not needed, because
  // the waitpid below tells the two apart.
  pollfd p{fd, POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(bound.count()));
  ::close(fd);
  int status = 0;
  // With WNOHANG, waitpid gives 0 for a process still running. That one is killed and then reaped
  // with a blocking wait, so no zombie stays behind.
  if (::waitpid(second, &status, WNOHANG) != second) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    return -1000;
  }
  // An exit code lies in 0 to 255 and a signal comes back negated, SIGSEGV as -11, so neither can
  // be mistaken for -1000.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// May be called at any time, also twice or with no client. SIGKILL ends even a client that
// HoldClient has stopped, so the blocking wait returns.
void Journey::KillClient() {
  if (_client > 0) {
    ::kill(_client, SIGKILL);
    ::waitpid(_client, nullptr, 0);
    _client = -1;
  }
  // Checked apart from the process id, as the descriptor is -1 when pidfd_open failed.
  if (_clientPidFd >= 0) ::close(_clientPidFd);
  _clientPidFd = -1;
}

int Journey::WaitForClientExit(std::chrono::milliseconds bound) {
  // No client to wait for gives the same -1000 as one that did not end in time.
  if (_client <= 0) return -1000;
  pollfd p{_clientPidFd, POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(bound.count()));
  int status = 0;
  if (::waitpid(_client, &status, WNOHANG) != _client) {
    KillClient();
    return -1000;
  }
  // waitpid has already reaped the child. Its id must be forgotten here, or a later KillClient
  // could signal an unrelated process that was given the same number.
  _client = -1;
  ::close(_clientPidFd);
  _clientPidFd = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

bool Journey::KillClientWith(int signal) {
  if (_client <= 0) return false;
  ::kill(_client, signal);
  int status = 0;
  // This wait has no bound, so the signal must be one that ends the client; one it survives would
  // block the test here.
  const bool ended = ::waitpid(_client, &status, 0) == _client;
  _client = -1;
  ::close(_clientPidFd);
  _clientPidFd = -1;
  // The very signal sent must be the cause of death: a client that catches SIGTERM and exits with
  // 0 gives false.
  return ended && WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

bool Journey::HoldClient(bool hold) {
  if (_client <= 0 || ::kill(_client, hold ? SIGSTOP : SIGCONT) != 0) return false;
  int status = 0;
  // These flags make waitpid report a stop or a continuation without reaping the child. Waiting
  // for the report matters, since kill returns before the process has necessarily stopped.
  if (::waitpid(_client, &status, hold ? WUNTRACED : WCONTINUED) != _client) return false;
  return hold ? WIFSTOPPED(status) : WIFCONTINUED(status);
}

bool Journey::ClientRunning() const {
  if (_clientPidFd < 0) return false;
  pollfd p{_clientPidFd, POLLIN, 0};
  // A zero timeout only looks: 0 means the pidfd is not readable, so the process has not ended.
  // Nothing is reaped, and WaitForClientExit can still fetch the exit code afterwards.
  return ::poll(&p, 1, 0) == 0;
}

// A list that cannot be read counts as no windows. Waits for something to appear then simply try
// again, while waits for something to vanish are met.
std::vector<UiWindow> Journey::Windows() const {
  auto windows = ReadWindows(_probe);
  return windows ? *windows : std::vector<UiWindow>{};
}

std::optional<UiControl> Journey::KeysIn(const std::string& title, std::string* text) const {
  for (const UiWindow& w : Windows()) {
    // Only the first window with the title is examined; when nothing in it has the focus, the
    // search ends there and `text` stays as it was.
    if (w.title != title) continue;
    const UiControl* c = w.Focused();
    if (!c) return std::nullopt;
    if (text) *text = c->cls == "TreeNodeUI" ? w.TextOn(*c, "lbl_tool_name") : w.TextOn(*c);
    return *c;
  }
  return std::nullopt;
}

std::optional<UiControl> Journey::PressAndWatch(const std::string& key, const std::string& title,
                                                std::chrono::milliseconds bound) {
  // Read before the key is sent, as the move is recognised by comparing against it.
  const std::optional<UiControl> before = KeysIn(title);
  x.Key(key == "Tab" && before && before->name == "richedit_text" ? "ctrl+Tab" : key);
  std::optional<UiControl> after;
  PollUntil(
      [&] {
        after = KeysIn(title);
        // Position counts as well as name and class, because rows of one list can share both:
        // moving from a row at y 100 to its twin at y 140 is a move. With no focused control
        // before, any focused one will do.
        return after && (!before || after->name != before->name || after->cls != before->cls ||
                         after->box.x != before->box.x || after->box.y != before->box.y);
      },
      bound);
  // After a timeout this is the last state seen, possibly the unmoved control, so a value alone
  // does not prove that the keys moved.
  return after;
}

bool Journey::KeyUntil(const std::string& step, const std::string& key,
                       const std::function<bool(const UiControl&, const std::string&)>& match,
                       const std::string& title, int presses) {
  // The match is tested only after a press, so a control that already fits at the start is left
  // first. Each press may take PressAndWatch's full 10 s, which makes 60 fruitless presses last
  // about ten minutes.
  for (int i = 0; i < presses; ++i) {
    if (!PressAndWatch(key, title)) continue;
    std::string text;
    // Read again because PressAndWatch does not return the text, and the match may need it.
    const std::optional<UiControl> now = KeysIn(title, &text);
    if (now && match(*now, text)) return true;
  }
  const std::optional<UiControl> now = KeysIn(title);
  FailStep(step, key + " never got there; the keys are on " +
                     (now ? now->name + " (" + now->cls + ")" : std::string("no control")));
  return false;
}

std::optional<UiWindow> Journey::WaitForWindow(const std::string& step,
                                               const std::function<bool(const UiWindow&)>& match,
                                               std::chrono::milliseconds bound) {
  std::optional<UiWindow> found;
  PollUntil(
      [&] {
        for (UiWindow& w : Windows()) {
          if (match(w)) {
            // The list is a fresh copy made for this round, so the window can be moved out of it.
            found = std::move(w);
            return true;
          }
        }
        return false;
      },
      bound);
  if (!found) FailStep(step, "no such window");
  return found;
}

std::optional<UiWindow> Journey::WaitForTitle(const std::string& title,
                                              std::chrono::milliseconds bound) {
  return WaitForWindow(
      "window " + title, [&](const UiWindow& w) { return w.title == title; }, bound);
}

bool Journey::WaitForNoTitle(const std::string& title, std::chrono::milliseconds bound) {
  // The condition must hold for one whole reading of the list; a second window of the same title
  // keeps the wait going.
  const bool gone = PollUntil(
      [&] {
        const auto windows = Windows();
        return std::none_of(windows.begin(), windows.end(),
                            [&](const UiWindow& w) { return w.title == title; });
      },
      bound);
  if (!gone) FailStep("window " + title + " closes", "still shown");
  return gone;
}

std::optional<UiControl> Journey::WaitForControl(const std::string& step, const std::string& title,
                                                 const std::string& name,
                                                 const std::function<bool(const UiControl&)>& match,
                                                 std::chrono::milliseconds bound) {
  std::optional<UiControl> found;
  PollUntil(
      [&] {
        for (const UiWindow& w : Windows()) {
          if (w.title != title) continue;
          // Goes through all controls of that name, not just the first, so `match` can pick one
          // row among many. Visibility and enabled state are not checked here; a caller that cares
          // has to ask for them in `match`.
          for (const UiControl* c : w.All(name)) {
            if (match(*c)) {
              // Copied, because the pointer leads into a window list that lasts only for this
              // round.
              found = *c;
              return true;
            }
          }
        }
        return false;
      },
      bound);
  if (!found) FailStep(step, "control " + name + " never as wanted");
  return found;
}

bool Journey::ClickFirst(const std::string& step, const std::string& title,
                         const std::function<bool(const UiControl&)>& match, int button) {
  std::optional<UiControl> target;
  PollUntil(
      [&] {
        for (const UiWindow& w : Windows()) {
          // A disabled window, such as one behind a modal dialog, would not take the click, and
          // one not yet placed would be clicked in the wrong spot. Both are passed over until a
          // later round finds them ready.
          if (w.title != title || !w.enabled || !ShownAsLaidOut(w)) continue;
          for (const UiControl& c : w.controls) {
            // The first control in list order that fits wins, so a loose `match` can hit an
            // earlier control than the one meant.
            if (c.Visible() && c.Enabled() && match(c) && w.box.Contains(c.box)) {
              target = c;
              return true;
            }
          }
        }
        return false;
      },
      30s);
  if (!target) {
    FailStep(step, "not shown, not enabled or not inside its window");
    return false;
  }
  if (ShootEveryStep()) Shot("before " + step);
  x.Click(target->box.CenterX(), target->box.CenterY(), button);
  return true;
}

bool Journey::ShownAsLaidOut(const UiWindow& w) const {
  // Without an X window id there is nothing to compare, so the window is taken as placed.
  if (w.xid == 0) return true;
  const std::optional<Box> shown = x.ShownRect(w.xid);
  // The width is checked because it is the divisor below; a window the server does not show yet is
  // not ready either.
  if (!shown || w.box.w <= 0) return false;
  // Under a scale factor the client counts its own pixels and the server the screen's.
  const double ratio = static_cast<double>(shown->w) / w.box.w;
  // Example: a window laid out at x 100 and 400 wide, shown 800 wide, gives ratio 2 and is
  // expected at x 200. One pixel either way is allowed for rounding, so 201 passes and 202 does
  // not.
  return std::abs(shown->x - w.box.x * ratio) <= 1 && std::abs(shown->y - w.box.y * ratio) <= 1;
}

bool Journey::ClickControl(const std::string& title, const std::string& name,
                           const std::string& text, int button) {
  // An empty `text` matches by name alone; otherwise the caption must be equal in full, which
  // tells apart rows that share a control name.
  return ClickFirst(
      "click " + name + (text.empty() ? "" : " " + text) + " in " + title, title,
      [&](const UiControl& c) { return c.name == name && (text.empty() || c.text == text); },
      button);
}

bool Journey::ClickToType(const std::string& title, const std::string& name) {
  if (!ClickControl(title, name)) return false;
  return WaitForWindow("the keys go to " + name + " in " + title,
                       [&](const UiWindow& w) {
                         if (w.title != title || !w.active) return false;
                         const UiControl* field = w.Find(name);
                         return field && field->Focused();
                       })
      .has_value();
}

// The whole text has to be equal; part of a caption does not match, unlike the search in Confirm.
bool Journey::ClickText(const std::string& title, const std::string& text, int button) {
  return ClickFirst(
      "click \"" + text + "\" in " + title, title,
      [&](const UiControl& c) { return c.text == text; }, button);
}

std::optional<UiControl> Journey::WaitForVoice(const std::string& title) {
  // An empty caption and 选择主播 both mean that no voice is set yet; any other text is taken as a
  // voice's name.
  return WaitForControl(
      "a voice is chosen in " + title, title, "btn_sel_anchor",
      [](const UiControl& c) { return !c.text.empty() && c.text != "选择主播"; }, 60s);
}

// The editor's whole text must equal what was pasted, so this suits an empty editor: older text
// left beside the paste makes the wait run out.
bool Journey::PasteIntoEditor(const std::string& title, const std::string& text) {
  return ClickToType(title, "richedit_text") && x.Paste(text) &&
         WaitForControl("the editor shows the pasted text", title, "richedit_text",
                        [&](const UiControl& c) { return c.text == text; })
             .has_value();
}

bool Journey::PickVoiceWithKeys(const std::string& title, const std::string& before, bool shots) {
  x.Key("Return");
  if (!WaitForWindow("the voice picker has the keys",
                     [](const UiWindow& w) { return w.title == "选择主播" && w.active; }))
    return false;
  // The focused control of the picker that is at least that wide: a group row is narrower
  // than a voice card.
  const auto focusedWider = [](int width) {
    // The width is captured by value because the returned function outlives this call.
    return [width](const UiWindow& w) {
      return w.title == "选择主播" &&
             std::any_of(w.controls.begin(), w.controls.end(), [&](const UiControl& c) {
               return HasFocus(c) && c.cls != "ButtonUI" && c.box.w >= width;
             });
    };
  };
  // The picker opens on a voice, or on its groups when it shows its recently used voices;
  // Tab goes round to the groups, narrower than a card.
  if (!KeyUntil(
          "Tab reaches the groups", "Tab",
          [](const UiControl& c, const std::string&) {
            // Width tells the two kinds apart: 180 is a group and stops the Tabs, while 300 is a
            // card and goes on to the next press. The upper limit has to agree with the 240 used
            // for cards below.
            return c.cls != "ButtonUI" && c.box.w >= 100 && c.box.w < 240;
          },
          "选择主播", 12)) {
    return false;
  }
  if (shots) Shot("the focus frame on the recently used group");
  // These three keys follow each other unchecked; the wait after them is what confirms that the
  // focus ended on something as wide as a card.
  x.Key("Down");
  x.Key("Tab");
  x.Key("Right");
  if (!WaitForWindow("Tab reaches the cards", focusedWider(240))) return false;
  if (shots) Shot("the focus frame on a voice card");
  x.Key("Return");
  // Both checks are needed: the picker also closes when the same voice is picked again, and then
  // the button's text stays equal to `before`.
  return WaitForNoTitle("选择主播") &&
         WaitForControl("another voice chosen", title, "btn_sel_anchor", [&](const UiControl& c) {
           return c.text != before;
         }).has_value();
}

std::optional<UiWindow> Journey::WaitForKeyboard(const std::string& step, const std::string& cls) {
  return WaitForWindow(step, [&](const UiWindow& w) { return w.cls == cls && w.active; });
}

std::optional<UiWindow> Journey::PasteIntoDialog(const fs::path& path) {
  auto dialog = WaitForKeyboard("file dialog", "QFileDialog");
  if (!dialog) return std::nullopt;
  // The name field has the focus when the dialog opens; whatever it proposes is replaced.
  x.MoveTo(dialog->box.CenterX(), dialog->box.CenterY());
  // The pointer was put over the dialog because, with no window manager, keys go to the window
  // beneath it. Selecting all lets the paste replace a proposed name instead of adding to it.
  x.Key("ctrl+a");
  if (!x.Paste(path.string())) {
    FailStep("paste into the file dialog", "no clipboard");
    return std::nullopt;
  }
  return dialog;
}

// `path` only serves the failure messages; the name must already be in the field, and Return
// presses the dialog's default button.
bool Journey::AcceptDialog(const fs::path& path) {
  if (ShootEveryStep()) Shot("file dialog");
  // The type list's popup gives the keyboard back to the dialog on a later turn.
  if (!WaitForKeyboard("file dialog takes " + path.string(), "QFileDialog")) return false;
  x.Key("Return");
  const bool closed = PollUntil(
      [&] {
        const auto windows = Windows();
        return std::none_of(windows.begin(), windows.end(),
                            [](const UiWindow& w) { return w.cls == "QFileDialog"; });
      },
      30s);
  if (!closed) FailStep("file dialog takes " + path.string(), "still open");
  return closed;
}

bool Journey::AnswerFileDialog(const fs::path& path) {
  return PasteIntoDialog(path) && AcceptDialog(path);
}

// The chain stops at the first step that fails, and that step has reported itself. The caption
// 添加视频文件 shows that the page has changed; only then is the file button clicked, since the window
// may hold a control of the same name on another page.
bool Journey::ListVideoOnVideoToAudio(const fs::path& video, const std::string& listedName) {
  return ClickText("Vuzad", "视频转语音") &&
         WaitForControl("page 视频转语音", "Vuzad", "btn_select_file_1",
                        [](const UiControl& c) { return c.text == "添加视频文件"; }) &&
         ClickControl("Vuzad", "btn_select_file") && AnswerFileDialog(video) &&
         WaitForControl("the video is listed", "Vuzad", "lbl_file_name",
                        [&](const UiControl& c) { return c.text == listedName; });
}

bool Journey::AnswerSaveDialog(const fs::path& path, int typeRow) {
  return FillSaveDialog(path, typeRow) && AcceptDialog(path);
}

bool Journey::SaveDialogAsksToReplace(const fs::path& path, int typeRow) {
  if (!FillSaveDialog(path, typeRow)) return false;
  if (!WaitForKeyboard("save as " + path.string(), "QFileDialog")) return false;
  x.Key("Return");
  // Reads the windows anew at each call, so it can serve as a polling condition.
  const auto shown = [&](const char* cls) {
    const auto windows = Windows();
    return std::any_of(windows.begin(), windows.end(),
                       [cls](const UiWindow& w) { return w.cls == cls; });
  };
  // Shown is not yet asked: keys typed before the question has the keyboard went to the dialog
  // behind it, which takes none while the question stands, and the answer was lost.
  const bool asked =
      WaitForKeyboard("asked whether to replace " + path.string(), "QMessageBox").has_value();
  if (asked) {
    if (ShootEveryStep()) Shot("asked whether to replace");
    // "No" is the question's default answer; the dialog stays for another name.
    x.Key("Return");
    // The dialog must still be there once the question is gone; had the file been replaced, it
    // would have closed too.
    if (!PollUntil([&] { return !shown("QMessageBox") && shown("QFileDialog"); }, 30s)) {
      // No return here: the dialog still has to be cancelled below, or it would stand in the way
      // of later steps.
      FailStep("answered no", "the question or the dialog is not as it should be");
    }
  }
  // The dialog is not given the keyboard back (that is a window manager's part, and the
  // journey's screen has none), but the key goes to the window under the pointer: the dialog.
  x.Key("Escape");
  if (!PollUntil([&] { return !shown("QFileDialog") && !shown("QMessageBox"); }, 30s)) {
    FailStep("the save dialog cancelled", "still open");
  }
  // When no question came, the wait above has already failed the step. A dialog that would not
  // close is recorded as a failure but does not change this answer.
  return asked;
}

bool Journey::FillSaveDialog(const fs::path& path, int typeRow) {
  const auto dialog = PasteIntoDialog(path);
  if (!dialog) return false;
  // Qt's own dialog lays its file-type list along the bottom edge, across the middle; the probe
  // does not see into Qt widgets, so it is aimed at there. The list's popup is a window of its
  // own; the row is chosen with the keys and the dialog's default button saves.
  const auto popupShown = [&](bool shown) {
    return PollUntil(
        [&] {
          const auto windows = Windows();
          return shown == std::any_of(windows.begin(), windows.end(), [](const UiWindow& w) {
                   return w.cls == "QComboBoxPrivateContainer";
                 });
        },
        10s);
  };
  // Aims 23 pixels above the bottom edge: a dialog at y 100 and 400 high is clicked at y 477.
  x.Click(dialog->box.CenterX(), dialog->box.y + dialog->box.h - 23);
  if (!popupShown(true)) {
    FailStep("the save dialog's file types", "the list did not open");
    return false;
  }
  // Home makes the count independent of the type selected before. Row 1 then needs no Down and row
  // 3 needs two.
  x.Key("Home");
  for (int row = 1; row < typeRow; ++row) x.Key("Down");
  x.Key("Return");
  // The popup must be gone before the caller goes on, or the Return meant to save would go to the
  // list instead.
  if (!popupShown(false)) {
    FailStep("a file type chosen", "the list stays open");
    return false;
  }
  return true;
}

bool Journey::Confirm(const std::string& question) {
  // The box's text carries its colour and font marks around the words.
  const auto asks = [&](const UiWindow& w) {
    const UiControl* text = w.Find("MsgInfo_Text");
    // Part of the text is enough because of the marks around it, so `question` has to be
    // distinctive. The button is asked for as well, so that the box is complete before the click.
    return text && text->text.find(question) != std::string::npos && w.Find("OK_Button");
  };
  const auto box = WaitForWindow("asked: " + question, asks);
  if (!box || !ClickControl(box->title, "OK_Button")) return false;
  // Tests the same question again, so another message box that follows at once does not count as
  // this one staying open.
  const bool gone = PollUntil(
      [&] {
        const auto windows = Windows();
        return std::none_of(windows.begin(), windows.end(), asks);
      },
      30s);
  if (!gone) FailStep("answered: " + question, "still asked");
  return gone;
}

int Journey::QuitThroughClosePrompt() {
  if (!ClickControl("Vuzad", "btn_close")) return -1000;
  bool asked = false;
  PollUntil(
      [&] {
        const auto windows = Windows();
        asked = std::any_of(windows.begin(), windows.end(),
                            [](const UiWindow& w) { return w.title == "关闭提醒"; });
        // Two ways to stop early: the prompt is up, or no window is left because the client closed
        // without asking. If neither happens within 10 s, no step fails here and the wait for the
        // exit decides.
        return asked || windows.empty();
      },
      10s);
  if (asked) {
    if (!ClickControl("关闭提醒", "opt_exit") || !ClickControl("关闭提醒", "btn_ok")) return -1000;
  }
  return WaitForClientExit(60s);
}

fs::path Journey::WaitForNewFile(const fs::path& folder, const std::string& extension,
                                 const std::vector<fs::path>& known,
                                 std::chrono::milliseconds bound) {
  fs::path made;
  PollUntil(
      [&] {
        for (const fs::path& file : FilesWithExtension(folder, extension)) {
          // Staging files are hidden and renamed away at any moment; a finished file still
          // being written has no duration yet.
          if (file.filename().string().rfind('.', 0) == 0) continue;
          // Compared by path, so a known file written over again does not count as new. The
          // `known` paths must be spelled as FilesWithExtension gives them for the same folder.
          if (std::find(known.begin(), known.end(), file) != known.end()) continue;
          // No break: the files come oldest first, so when several are finished in one round the
          // newest is returned.
          if (Probe(file).seconds > 0) made = file;
        }
        return !made.empty();
      },
      bound);
  if (made.empty()) FailStep("a new " + extension + " in " + folder.string(), "none came");
  return made;
}

std::string Journey::Shot(const std::string& step) {
  // There is no current test outside a running one; the pictures are then named "journey".
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::error_code error;
  fs::create_directories(ShotFolder(), error);
  // The second picture of a test called Opens, taken at step "at end", becomes Opens-2-at-end.png.
  // The number goes up even when the picture then fails.
  const std::string path = ShotFolder() + "/" +
                           SafeName(info ? std::string(info->name()) : "journey") + "-" +
                           std::to_string(++_shots) + "-" + SafeName(step) + ".png";
  return x.Screenshot(path) ? path : "(no picture)";
}

void Journey::FailStep(const std::string& step, const std::string& why) {
  const std::string picture = Shot(step);
  // Beside the picture, the windows and controls as the client laid them out at that moment.
  std::ofstream layout(picture + ".txt");
  for (const UiWindow& w : Windows()) {
    layout << "window \"" << w.title << "\" " << w.cls << " " << w.box.x << "," << w.box.y << " "
           << w.box.w << "x" << w.box.h << (w.enabled ? "" : " disabled") << "\n";
    for (const UiControl& c : w.controls) {
      // Two spaces for each level, so a control at depth 3 is indented by six and the tree can be
      // read from the text.
      layout << std::string(static_cast<std::size_t>(c.depth) * 2, ' ') << c.name << " " << c.cls
             << " " << c.box.x << "," << c.box.y << " " << c.box.w << "x" << c.box.h << " "
             << c.flags << " " << c.text << "\n";
    }
  }
  // ADD_FAILURE is not fatal and does not leave the calling method, which is why the steps also
  // return false or an empty value.
  ADD_FAILURE() << "step \"" << step << "\" failed: " << why << "; screen: " << picture;
}

std::string Journey::ClientLog() const {
  std::string text;
  std::error_code error;
  std::vector<fs::path> files;
  // The error code keeps a missing folder from throwing: before the client has logged anything,
  // the result is empty text.
  for (const auto& entry : fs::directory_iterator(UserFolder() / "Log", error)) {
    files.push_back(entry.path());
  }
  // Directory order is unspecified, so the files are joined in the order of their names.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    std::string bytes = ReadFile(file);
    // UTF-16 takes two bytes per unit, and the client may be in the middle of a write: of 101
    // bytes, 100 are converted.
    if (bytes.size() % 2) bytes.pop_back();
    text += platform::WideToUtf8String(platform::Utf16LeBytesToWide(bytes));
  }
  return text;
}

// Holds the standard output as well, and that of every launch in this test, since they all append
// to one file.
std::string Journey::ClientStderr() const { return ReadFile(_root.path() / "client-stderr.txt"); }

std::vector<fs::path> Journey::Dumps() const {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(UserFolder() / "Dump", error)) {
    files.push_back(entry.path());
  }
  return files;
}

std::vector<std::string> Journey::DesktopRequests() const { return _desktop.Requests(); }

std::string Capture(const std::string& program, const std::vector<std::string>& args) {
  return testing_support::CaptureOutput(program, args);
}

bool MakeMedia(const std::vector<std::string>& args) {
  // "-nostdin" keeps ffmpeg from reading the test's own input, and "-y" lets it replace an
  // existing file without asking. The caller's arguments follow, with the output file last.
  std::vector<std::string> all = {"-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  Capture("/usr/bin/ffmpeg", all);
  std::error_code error;
  return !args.empty() && fs::file_size(args.back(), error) > 0;
}

MediaFacts Probe(const fs::path& file) {
  const std::string out = Capture(
      "/usr/bin/ffprobe", {"-v", "error", "-show_entries", "stream=codec_type:format=duration",
                           "-of", "default=noprint_wrappers=1", file.string()});
  MediaFacts facts;
  // One codec_type line comes per stream. The name with its equals sign is 11 characters long, so
  // the kind starts at + 11; stepping `at` on by one keeps find from returning the same line for
  // ever.
  for (std::size_t at = 0; (at = out.find("codec_type=", at)) != std::string::npos; ++at) {
    if (out.compare(at + 11, 5, "audio") == 0) ++facts.audioStreams;
    if (out.compare(at + 11, 5, "video") == 0) ++facts.videoStreams;
  }
  if (const std::size_t at = out.find("duration="); at != std::string::npos) {
    // "duration=12.48" gives 12.48. A duration that is missing or not a number leaves 0, which
    // WaitForNewFile takes as not finished yet.
    facts.seconds = std::atof(out.c_str() + at + 9);
  }
  return facts;
}

double MeanVolume(const fs::path& file, double start, double length) {
  std::vector<std::string> args = {"-nostdin", "-hide_banner"};
  if (length > 0) {
    // Placed before "-i", these apply to the input, so only that range is decoded. Without a
    // positive `length`, `start` has no effect.
    args.insert(args.end(), {"-ss", std::to_string(start), "-t", std::to_string(length)});
  }
  // volumedetect reports at ffmpeg's info level, so the log level must not be lowered here as
  // MakeMedia does. The null output throws the decoded sound away.
  args.insert(args.end(), {"-i", file.string(), "-vn", "-af", "volumedetect", "-f", "null", "-"});
  const std::string out = Capture("/usr/bin/ffmpeg", args);
  const std::size_t at = out.find("mean_volume:");
  // "mean_volume: -23.5 dB" gives -23.5: atof skips the space and stops at the unit. A file
  // without sound has no such line.
  return at == std::string::npos ? -1000 : std::atof(out.c_str() + at + 12);
}

std::vector<fs::path> StagingFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    // rfind from position 0 tests the beginning of the name only. A folder that does not exist
    // gives an end iterator at once, and so an empty result.
    if (it->path().filename().string().rfind(".qvpart", 0) == 0) files.push_back(it->path());
  }
  return files;
}

bool StagingFileWritten(const fs::path& folder) {
  std::error_code error;
  for (const fs::path& part : StagingFiles(folder)) {
    if (fs::file_size(part, error) > 0) return true;
  }
  return false;
}

namespace {

// The process's arguments, NUL between them; empty for a process that ended meanwhile. One that
// ends between the open and the read fails the read with ESRCH, which a file stream throws.
std::string CommandLineOf(const fs::path& processFolder) {
  std::string command;
  const int fd = ::open((processFolder / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return command;
  char buffer[4096];
  ssize_t n = 0;
  // Read until the end instead of by size, because files under /proc report a size of 0.
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n > 0) {
      command.append(buffer, static_cast<size_t>(n));
    } else if (errno != EINTR) {
      // Part of a command line is worse than none for a search, so a failed read drops what came
      // before it. An interrupted read is simply tried again.
      command.clear();
      break;
    }
  }
  ::close(fd);
  return command;
}

}  // namespace

std::vector<std::string> ProcessesNaming(const std::string& text) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    // Only the all-digit names under /proc are processes; entries such as "meminfo" are passed
    // over.
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = CommandLineOf(entry.path());
    // Searched while NULs still separate the arguments, so text that spans two of them, such as
    // "-i a.mp4", is not found, but "a.mp4" is. The spaces are put in afterwards, for reading.
    if (command.find(text) == std::string::npos) continue;
    for (char& c : command) c = c == '\0' ? ' ' : c;
    found.push_back(pid + " " + command);
  }
  return found;
}

std::vector<fs::path> FilesWithExtension(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    // The comparison is exact: the dot belongs to `extension`, and ".mp3" does not find a file
    // ending in ".MP3".
    if (it->is_regular_file() && it->path().extension() == extension) files.push_back(it->path());
  }
  // WaitForNewFile relies on this order. The error code keeps a file renamed away meanwhile from
  // throwing; its time then reads as the earliest possible, which sorts it to the front.
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    std::error_code e;
    return fs::last_write_time(a, e) < fs::last_write_time(b, e);
  });
  return files;
}

}  // namespace journey
