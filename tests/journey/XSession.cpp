#include "journey/XSession.h"

#include <QImage>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <thread>
#include <vector>

namespace journey {

namespace {

using namespace std::chrono_literals;

// The first line a program writes to fd once it is ready (Xvfb its display number, the bus its
// address); empty when none came within the bound.
std::string ReadFirstLine(int fd, std::chrono::milliseconds bound) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + bound;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n <= 0) return {};
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text.substr(0, text.find('\n'));
}

// A helper program of the session, its output thrown away: exec runs in the child and ends in
// an exec call.
pid_t StartQuiet(const std::function<void()>& exec) {
  const pid_t pid = ForkTiedToTest();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    exec();
    ::_exit(127);
  }
  return pid;
}

void EndChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// A window can close between being listed and being asked about (a toast ends after three
// seconds). Xlib's own handler ends the program on the BadWindow that follows; here the question
// just goes unanswered, which the callers take as an empty answer.
int CarryOnAfterXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

pid_t ForkTiedToTest() {
  const pid_t test = ::getpid();
  const pid_t pid = ::fork();
  // The test may have ended before the tie was made.
  if (pid == 0 && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)) ::_exit(127);
  return pid;
}

XSession::XSession(int width, int height) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  const std::string fd = std::to_string(pipeFds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  _server = StartQuiet([&] {
    ::close(pipeFds[0]);
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
             "tcp", "-noreset", static_cast<char*>(nullptr));
  });
  ::close(pipeFds[1]);
  const std::string number = ReadFirstLine(pipeFds[0], 30s);
  ::close(pipeFds[0]);
  if (number.empty()) return;
  _name = ":" + number;
  _display = XOpenDisplay(_name.c_str());
  XSetErrorHandler(CarryOnAfterXError);
  int event = 0, error = 0, major = 0, minor = 0;
  if (_display && !XTestQueryExtension(_display, &event, &error, &major, &minor)) {
    XCloseDisplay(_display);
    _display = nullptr;
  }
}

XSession::~XSession() {
  if (_display) XCloseDisplay(_display);
  EndChild(_bus);
  EndChild(_windowManager);
  EndChild(_compositor);
  EndChild(_clipboard);
  EndChild(_server);
}

void XSession::EndServer() {
  if (_display) XCloseDisplay(_display);
  _display = nullptr;
  EndChild(_server);
}

bool XSession::StartCompositor() {
  if (!_display) return false;
  _compositor = StartQuiet([&] {
    ::setenv("DISPLAY", _name.c_str(), 1);
    ::execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
  });
  // The manager owns the screen's compositing selection once it runs.
  const Atom selection = XInternAtom(_display, "_NET_WM_CM_S0", False);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (XGetSelectionOwner(_display, selection) == None) {
    if (std::chrono::steady_clock::now() > end || ::waitpid(_compositor, nullptr, WNOHANG) != 0) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

bool XSession::StartWindowManager(const std::string& folder) {
  if (!_display) return false;
  _windowManager = StartQuiet([&] {
    ::setenv("DISPLAY", _name.c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder + "/.cache").c_str(), 1);
    ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
  });
  // A window manager owns the screen's manager selection once it starts; it manages windows
  // mapped after that once it answers requests.
  const Atom selection = XInternAtom(_display, "WM_S0", False);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (XGetSelectionOwner(_display, selection) == None) {
    if (std::chrono::steady_clock::now() > end ||
        ::waitpid(_windowManager, nullptr, WNOHANG) != 0) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
  return SettleWindowManager();
}

bool XSession::AddPanel(int height) {
  if (!_display) return false;
  const Window root = DefaultRootWindow(_display);
  const Window panel =
      XCreateSimpleWindow(_display, root, 0, Height() - height, static_cast<unsigned>(Width()),
                          static_cast<unsigned>(height), 0, 0, 0x3c3f41);
  const Atom type = XInternAtom(_display, "_NET_WM_WINDOW_TYPE", False);
  const Atom dock = XInternAtom(_display, "_NET_WM_WINDOW_TYPE_DOCK", False);
  XChangeProperty(_display, panel, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&dock), 1);
  // left, right, top, bottom, then the start and end of each strip along its edge.
  const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, Width() - 1};
  XChangeProperty(_display, panel, XInternAtom(_display, "_NET_WM_STRUT_PARTIAL", False),
                  XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(strut),
                  12);
  XChangeProperty(_display, panel, XInternAtom(_display, "_NET_WM_STRUT", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(strut), 4);
  // Where the program put it, or the manager places it as it likes.
  XSizeHints place{};
  place.flags = USPosition | PPosition | USSize | PSize;
  place.x = 0;
  place.y = Height() - height;
  place.width = Width();
  place.height = height;
  XSetWMNormalHints(_display, panel, &place);
  XMapWindow(_display, panel);
  Sync();
  const auto end = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const std::vector<unsigned long> area = RootProperty("_NET_WORKAREA");
    if (area.size() >= 4 && static_cast<int>(area[3]) == Height() - height) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
}

std::vector<unsigned long> XSession::RootProperty(const char* name) const {
  return WindowProperty(DefaultRootWindow(_display), name);
}

std::vector<unsigned long> XSession::WindowProperty(unsigned long window, const char* name) const {
  std::vector<unsigned long> values;
  if (!_display) return values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(_display, window, XInternAtom(_display, name, False), 0, 4096, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data) XFree(data);
  return values;
}

std::vector<std::string> XSession::WindowAtoms(unsigned long window, const char* name) const {
  std::vector<std::string> names;
  for (unsigned long atom : WindowProperty(window, name)) {
    if (char* text = XGetAtomName(_display, atom)) {
      names.emplace_back(text);
      XFree(text);
    }
  }
  return names;
}

std::vector<unsigned long> XSession::StackingOrder() const {
  return _display ? RootProperty("_NET_CLIENT_LIST_STACKING") : std::vector<unsigned long>{};
}

unsigned long XSession::ActiveWindow() const {
  const std::vector<unsigned long> active =
      _display ? RootProperty("_NET_ACTIVE_WINDOW") : std::vector<unsigned long>{};
  return active.empty() ? 0 : active[0];
}

bool XSession::ShowDesktop(bool shown) {
  if (!_display) return false;
  const Window root = DefaultRootWindow(_display);
  const Atom showing = XInternAtom(_display, "_NET_SHOWING_DESKTOP", False);
  // Watched before the request, so that the manager's answer cannot come before the watch.
  XSelectInput(_display, root, PropertyChangeMask);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = root;
  request.xclient.message_type = showing;
  request.xclient.format = 32;
  request.xclient.data.l[0] = shown ? 1 : 0;
  XSendEvent(_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  Sync();
  const bool done = WaitForRootProperty(
      showing, [&] { return ShowingDesktop() == shown; }, 30s);
  XSelectInput(_display, root, NoEventMask);
  Sync();
  return done && SettleWindowManager();
}

bool XSession::ActivateFromTaskBar(unsigned long window) {
  if (!_display) return false;
  const Window root = DefaultRootWindow(_display);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(_display, "_NET_ACTIVE_WINDOW", False);
  request.xclient.format = 32;
  // A pager or task bar asks, which a window manager does not refuse as it may an application.
  request.xclient.data.l[0] = 2;
  request.xclient.data.l[1] = CurrentTime;
  XSendEvent(_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
  Sync();
  return SettleWindowManager();
}

bool XSession::MaximiseByWindowManager(unsigned long window, bool maximised) {
  if (!_display) return false;
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = window;
  request.xclient.message_type = XInternAtom(_display, "_NET_WM_STATE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = maximised ? 1 : 0;  // add, remove
  request.xclient.data.l[1] =
      static_cast<long>(XInternAtom(_display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
  request.xclient.data.l[2] =
      static_cast<long>(XInternAtom(_display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
  // The user's own request, through a pager or a tool.
  request.xclient.data.l[3] = 2;
  XSendEvent(_display, DefaultRootWindow(_display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  Sync();
  return SettleWindowManager();
}

bool XSession::MaximisedState(unsigned long window) const {
  const std::vector<std::string> states = WindowAtoms(window, "_NET_WM_STATE");
  const auto has = [&](const char* name) {
    return std::find(states.begin(), states.end(), name) != states.end();
  };
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

bool XSession::WaitForRootProperty(unsigned long property, const std::function<bool()>& done,
                                   std::chrono::milliseconds bound) {
  const Window root = DefaultRootWindow(_display);
  const auto end = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (done()) return true;
    // Each change of the property is read again; a wait with none queued lasts until the
    // server sends something or the bound has passed.
    bool changed = false;
    XEvent event;
    while (XCheckTypedWindowEvent(_display, root, PropertyNotify, &event)) {
      changed = changed || event.xproperty.atom == property;
    }
    if (changed) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(_display), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
}

bool XSession::ShowingDesktop() const {
  const std::vector<unsigned long> showing =
      _display ? RootProperty("_NET_SHOWING_DESKTOP") : std::vector<unsigned long>{};
  return !showing.empty() && showing[0] != 0;
}

std::optional<Box> XSession::ShownRect(unsigned long window) const {
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  Window child = 0;
  if (!_display || !XGetWindowAttributes(_display, window, &attributes) ||
      attributes.map_state != IsViewable ||
      !XTranslateCoordinates(_display, window, DefaultRootWindow(_display), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return Box{x, y, attributes.width, attributes.height};
}

bool XSession::InFrontOf(unsigned long upper, unsigned long lower) const {
  if (!_display) return false;
  const Window root = DefaultRootWindow(_display);
  // The window itself, or the frame a window manager put it in: the root's child that holds it.
  const auto topLevel = [&](Window w) -> Window {
    for (int depth = 0; depth < 16; ++depth) {
      Window rootReturn = 0;
      Window parent = 0;
      Window* children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(_display, w, &rootReturn, &parent, &children, &count)) return 0;
      if (children) XFree(children);
      if (parent == root) return w;
      w = parent;
    }
    return 0;
  };
  const Window a = topLevel(upper);
  const Window b = topLevel(lower);
  Window rootReturn = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!a || !b || !XQueryTree(_display, root, &rootReturn, &parent, &children, &count)) {
    return false;
  }
  // Bottom first.
  int at = -1;
  int below = -1;
  for (unsigned i = 0; i < count; ++i) {
    if (children[i] == a) at = static_cast<int>(i);
    if (children[i] == b) below = static_cast<int>(i);
  }
  if (children) XFree(children);
  return at >= 0 && below >= 0 && at > below;
}

bool XSession::SettleWindowManager() {
  if (!_display) return false;
  // The manager works through its events in order: its answer to a request for a window's
  // frame sizes comes after whatever input reached it before. One that is still starting
  // drops what came in meanwhile, so the request is sent again until it is answered.
  const Window root = DefaultRootWindow(_display);
  const Window probe = XCreateSimpleWindow(_display, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom extents = XInternAtom(_display, "_NET_FRAME_EXTENTS", False);
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = probe;
  request.xclient.message_type = XInternAtom(_display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  const auto end = std::chrono::steady_clock::now() + 10s;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    XSendEvent(_display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
    Sync();
    const auto retry = std::chrono::steady_clock::now() + 200ms;
    while (!answered && std::chrono::steady_clock::now() < retry) {
      Atom type = None;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      answered = XGetWindowProperty(_display, probe, extents, 0, 4, False, AnyPropertyType, &type,
                                    &format, &count, &after, &data) == Success &&
                 type != None;
      if (data) XFree(data);
      if (!answered) std::this_thread::sleep_for(10ms);
    }
  }
  XDestroyWindow(_display, probe);
  Sync();
  return answered;
}

bool XSession::StartSessionBus(const std::string& runtimeFolder) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  const std::string printTo = "--print-address=" + std::to_string(pipeFds[1]);
  // Where a desktop session's bus listens: the runtime folder's "bus".
  _bus = StartQuiet([&] {
    ::close(pipeFds[0]);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--address=unix:runtime=yes",
             printTo.c_str(), static_cast<char*>(nullptr));
  });
  ::close(pipeFds[1]);
  // The daemon prints its address once it accepts connections.
  _busAddress = ReadFirstLine(pipeFds[0], 30s);
  ::close(pipeFds[0]);
  return !_busAddress.empty();
}

int XSession::Width() const { return _display ? DisplayWidth(_display, 0) : 0; }
int XSession::Height() const { return _display ? DisplayHeight(_display, 0) : 0; }

void XSession::Sync() const { XSync(_display, False); }

void XSession::MoveTo(int x, int y) {
  XTestFakeMotionEvent(_display, 0, x, y, CurrentTime);
  Sync();
}

void XSession::Press(int button) {
  XTestFakeButtonEvent(_display, static_cast<unsigned>(button), True, CurrentTime);
  Sync();
}

void XSession::Release(int button) {
  XTestFakeButtonEvent(_display, static_cast<unsigned>(button), False, CurrentTime);
  Sync();
}

bool XSession::PointerHeld() const {
  if (!_display) return false;
  const int grabbed = XGrabPointer(_display, DefaultRootWindow(_display), False, ButtonPressMask,
                                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  if (grabbed == GrabSuccess) XUngrabPointer(_display, CurrentTime);
  Sync();
  return grabbed == AlreadyGrabbed;
}

void XSession::Tap(int x, int y) {
  MoveTo(x, y);
  std::this_thread::sleep_for(30ms);
  // A touchpad's tap: the press and the release reach the server together.
  XTestFakeButtonEvent(_display, 1, True, CurrentTime);
  XTestFakeButtonEvent(_display, 1, False, CurrentTime);
  Sync();
}

void XSession::DoubleClick(int x, int y) {
  MoveTo(x, y);
  std::this_thread::sleep_for(30ms);
  // The four go to the server together, spaced by the server's own clock (XTest's delays): the
  // program tells a double click by the events' times, and a busy machine that held this program
  // between two clicks of its own spacing made them two single clicks.
  XTestFakeButtonEvent(_display, 1, True, CurrentTime);
  XTestFakeButtonEvent(_display, 1, False, 30);
  XTestFakeButtonEvent(_display, 1, True, 60);
  XTestFakeButtonEvent(_display, 1, False, 30);
  Sync();
}

void XSession::Drag(int fromX, int fromY, int toX, int toY) {
  MoveTo(fromX, fromY);
  std::this_thread::sleep_for(30ms);
  Press(1);
  constexpr int kSteps = 10;
  for (int i = 1; i <= kSteps; ++i) {
    std::this_thread::sleep_for(20ms);
    MoveTo(fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
  }
  std::this_thread::sleep_for(30ms);
  Release(1);
}

void XSession::Click(int x, int y, int button) {
  MoveTo(x, y);
  // A hand moves, then presses: the program sees the pointer arrive (hover, enter) first.
  std::this_thread::sleep_for(30ms);
  Press(button);
  std::this_thread::sleep_for(30ms);
  Release(button);
}

unsigned XSession::KeycodeOf(unsigned long keysym, bool& shift) const {
  const KeyCode code = XKeysymToKeycode(_display, keysym);
  shift = code != 0 && XkbKeycodeToKeysym(_display, code, 0, 0) != keysym &&
          XkbKeycodeToKeysym(_display, code, 0, 1) == keysym;
  return code;
}

void XSession::TapKeysym(unsigned long keysym, bool withShift) {
  bool shift = false;
  const unsigned code = KeycodeOf(keysym, shift);
  if (code == 0) return;
  const unsigned shiftCode = XKeysymToKeycode(_display, XK_Shift_L);
  if (shift || withShift) XTestFakeKeyEvent(_display, shiftCode, True, CurrentTime);
  XTestFakeKeyEvent(_display, code, True, CurrentTime);
  XTestFakeKeyEvent(_display, code, False, CurrentTime);
  if (shift || withShift) XTestFakeKeyEvent(_display, shiftCode, False, CurrentTime);
  Sync();
}

void XSession::Key(const std::string& combo) {
  std::vector<std::string> parts;
  std::stringstream in(combo);
  for (std::string part; std::getline(in, part, '+');) parts.push_back(part);
  if (parts.empty()) return;
  ++_keysPressed;
  std::vector<unsigned> held;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const char* name = parts[i] == "ctrl"    ? "Control_L"
                       : parts[i] == "shift" ? "Shift_L"
                       : parts[i] == "alt"   ? "Alt_L"
                                             : parts[i].c_str();
    const unsigned code = XKeysymToKeycode(_display, XStringToKeysym(name));
    if (code == 0) continue;
    XTestFakeKeyEvent(_display, code, True, CurrentTime);
    held.push_back(code);
  }
  const unsigned long keysym = XStringToKeysym(parts.back().c_str());
  if (keysym != NoSymbol) TapKeysym(keysym, false);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    XTestFakeKeyEvent(_display, *it, False, CurrentTime);
  }
  Sync();
}

void XSession::Type(const std::string& ascii) {
  for (const char c : ascii) {
    unsigned long keysym = static_cast<unsigned char>(c);
    if (c == '\n') keysym = XK_Return;
    if (c == '\t') keysym = XK_Tab;
    ++_keysPressed;
    TapKeysym(keysym, false);
    // A person's typing: each key is its own event, never a burst the program may merge.
    std::this_thread::sleep_for(15ms);
  }
}

bool XSession::Paste(const std::string& utf8) {
  EndChild(_clipboard);
  int input[2];
  if (::pipe(input) != 0) return false;
  _clipboard = ForkTiedToTest();
  if (_clipboard == 0) {
    ::dup2(input[0], STDIN_FILENO);
    ::close(input[0]);
    ::close(input[1]);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::setenv("DISPLAY", _name.c_str(), 1);
    // -quiet keeps xclip in the foreground, serving the selection until it is ended.
    ::execlp("xclip", "xclip", "-quiet", "-selection", "clipboard", "-i",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(input[0]);
  const bool written =
      ::write(input[1], utf8.data(), utf8.size()) == static_cast<ssize_t>(utf8.size());
  ::close(input[1]);
  if (!written) return false;
  // xclip owns the selection once it has read its input; wait for that, bounded.
  const Atom clipboard = XInternAtom(_display, "CLIPBOARD", False);
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (XGetSelectionOwner(_display, clipboard) == None) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  Key("ctrl+v");
  return true;
}

unsigned XSession::PixelAt(int x, int y) const {
  XImage* image = XGetImage(_display, DefaultRootWindow(_display), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!image) return 0;
  const unsigned pixel = static_cast<unsigned>(XGetPixel(image, 0, 0)) & 0xffffffu;
  XDestroyImage(image);
  return pixel;
}

bool XSession::Screenshot(const std::string& pngPath) const {
  if (!_display) return false;
  const Window root = DefaultRootWindow(_display);
  XImage* image = XGetImage(_display, root, 0, 0, static_cast<unsigned>(Width()),
                            static_cast<unsigned>(Height()), AllPlanes, ZPixmap);
  if (!image) return false;
  QImage picture(Width(), Height(), QImage::Format_RGB32);
  for (int y = 0; y < Height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < Width(); ++x)
      line[x] = 0xff000000u | static_cast<QRgb>(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return picture.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace journey
