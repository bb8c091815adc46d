#pragma once

// The X server, for the few things the windows ask it directly (task-bar hints, the pointer's
// buttons, the compositor). Inside the window library only; built where xcb is there.
#ifdef QV_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace DuiLib::x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// An xcb reply, freed by its owner (xcb hands each one over to the caller to free).
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The X connection the windows live on; null off X11 (offscreen, Wayland).
xcb_connection_t* Connection();

// The atom of a name; XCB_ATOM_NONE when it cannot be had (or, when only one that exists is
// asked for, when nobody has made it yet).
xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists = false);

xcb_window_t RootOf(xcb_connection_t* c);

}  // namespace DuiLib::x11
#endif
