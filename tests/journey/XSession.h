#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "journey/UiProbe.h"

typedef struct _XDisplay Display;

namespace journey {

// fork(), with the child tied to the test program: the kernel kills it should the test program
// end without ending it (a crash, an abort, a kill), so that no X server, bus or client outlives
// its journey.
pid_t ForkTiedToTest();

// An X server of the journey's own (Xvfb), and a person's hands on it: pointer moves, button
// presses and key strokes sent through the XTest extension, so they reach the program the way a
// real mouse and keyboard do (grabs, focus, modality and all), never as events made up inside it.
class XSession {
 public:
  // A screen of the given size.
  explicit XSession(int width = 1440, int height = 900);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ready() const { return _display != nullptr; }
  // Ends the X server, as a remote session that drops or a log-out that ends the server before
  // the programs on it. The session's own connection is closed first: nothing of it can be
  // asked about afterwards (no screenshots, no input).
  void EndServer();
  // Starts a compositing manager on the server, as most desktops have (translucent windows,
  // shadows); false when none could start.
  bool StartCompositor();
  // Starts a window manager (openbox), as every desktop has one: it stacks, focuses and places
  // the windows. Its files go under `folder`. False when none could start.
  bool StartWindowManager(const std::string& folder);
  // A panel of the given height along the bottom of the screen, as a desktop's task bar: a dock
  // window that reserves its strip, which the window manager then leaves out of the work area.
  // Returns once the work area shows it; false when it did not.
  bool AddPanel(int height);
  // The managed windows, bottom first (the window manager's stacking list); empty without one.
  std::vector<unsigned long> StackingOrder() const;
  // A window's 32-bit property (_NET_WM_ICON, _NET_WM_STATE...); empty when it has none.
  std::vector<unsigned long> WindowProperty(unsigned long window, const char* name) const;
  // The names of the atoms a window's property lists (_NET_WM_STATE, _NET_WM_WINDOW_TYPE).
  std::vector<std::string> WindowAtoms(unsigned long window, const char* name) const;
  // Whether another client holds the pointer now (a window manager in the middle of a move or
  // a resize, a program's open menu): the pointer's moves then go to it alone.
  bool PointerHeld() const;
  // Where a window is on the screen, as the X server has it: what a person sees, whatever the
  // program believes. Empty while the window is not shown (not yet mapped, or gone).
  std::optional<Box> ShownRect(unsigned long window) const;
  // Whether the one window is stacked in front of the other on the screen, with or without a
  // window manager (a managed window counts where its frame stands); false when either is gone.
  bool InFrontOf(unsigned long upper, unsigned long lower) const;
  // The window the window manager has made active (0 when none).
  unsigned long ActiveWindow() const;
  // "Show desktop" turned on or off, as a desktop's key or panel button asks the window manager
  // (every window hidden, the desktop alone shown); true once the manager says it is so.
  bool ShowDesktop(bool shown);
  // Asks the window manager to bring the window back and activate it, as a task bar's button
  // does for a minimised window; true once the manager has handled the request.
  bool ActivateFromTaskBar(unsigned long window);
  // Asks the window manager to maximise the window or to restore it, as its own keys, its window
  // menu or a snap to the screen's top edge do (the request `wmctrl -b add,maximized_vert,
  // maximized_horz` sends); true once the manager has handled it.
  bool MaximiseByWindowManager(unsigned long window, bool maximised);
  // Whether the window's state names it maximised both ways, as a window manager keeps it.
  bool MaximisedState(unsigned long window) const;
  // Whether the window manager shows the desktop alone now.
  bool ShowingDesktop() const;
  // Returns once the window manager has handled everything sent to the server so far (a click
  // included): it answers a request of its own after them. False when it did not answer.
  bool SettleWindowManager();
  // Starts a session bus listening in the runtime folder, as a desktop session has one: without
  // it a program's D-Bus library launches a bus itself, forking in a process full of threads.
  bool StartSessionBus(const std::string& runtimeFolder);
  // The bus's address, for DBUS_SESSION_BUS_ADDRESS; empty before it runs.
  const std::string& SessionBus() const { return _busAddress; }
  // ":N", for the DISPLAY of the programs started on this server.
  const std::string& Name() const { return _name; }
  int Width() const;
  int Height() const;

  void MoveTo(int x, int y);
  // A press and a release of the button where the pointer is moved to.
  void Click(int x, int y, int button = 1);
  // A touchpad's tap there: press and release of the left button at once, with no time between.
  void Tap(int x, int y);
  // Two clicks of the left button there, as quick as a person's double click.
  void DoubleClick(int x, int y);
  // The left button pressed at one point, moved with it held to the other, released there.
  void Drag(int fromX, int fromY, int toX, int toY);
  void Press(int button = 1);
  void Release(int button = 1);
  // One key by its keysym name ("Return", "Escape", "BackSpace", "a"), with modifiers held
  // ("ctrl", "shift", "alt", joined by '+': "ctrl+a").
  void Key(const std::string& combo);
  // ASCII text, key by key, with shift where the character needs it.
  void Type(const std::string& ascii);
  // Any text (CJK too) through the clipboard and ctrl+v, as a person pastes it.
  bool Paste(const std::string& utf8);
  // The keys pressed so far, as a person counts them: a combination ("ctrl+v") is one, typed
  // text one a character.
  int KeysPressed() const { return _keysPressed; }

  // The colour drawn at a point of the screen, 0xRRGGBB.
  unsigned PixelAt(int x, int y) const;
  // The whole screen as a PNG file.
  bool Screenshot(const std::string& pngPath) const;

 private:
  void Sync() const;
  std::vector<unsigned long> RootProperty(const char* name) const;
  // Waits, with the root window's property changes selected, until `done` holds, reading it
  // again at each change of the property; false once the bound has passed.
  bool WaitForRootProperty(unsigned long property, const std::function<bool()>& done,
                           std::chrono::milliseconds bound);
  unsigned KeycodeOf(unsigned long keysym, bool& shift) const;
  void TapKeysym(unsigned long keysym, bool withShift);

  pid_t _server = -1;
  pid_t _clipboard = -1;
  pid_t _compositor = -1;
  pid_t _windowManager = -1;
  pid_t _bus = -1;
  Display* _display = nullptr;
  std::string _name;
  std::string _busAddress;
  int _keysPressed = 0;
};

}  // namespace journey
