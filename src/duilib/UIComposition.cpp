/*
 * Works out from the Qt platform name, and on X11 from who owns a selection, whether the display
 * composites, and keeps the answer in one function-local static optional. An empty optional means
 * nobody has asked yet: the next query fills it, while an override either fills it directly or
 * empties it to force a new query.
 */
#include "duilib/UIComposition.h"

#include <QByteArray>
#include <QGuiApplication>

#include <optional>
#include <string>

#ifdef QV_HAVE_XCB
#include <cstdlib>

#include "duilib/UIX11.h"
#endif

namespace DuiLib {

namespace {

std::optional<bool>& Cached() {
  static std::optional<bool> state;
  return state;
}

#ifdef QV_HAVE_XCB
int ScreenNumberOfDisplay() {
  // DISPLAY is "[host]:display[.screen]".
  const char* display = std::getenv("DISPLAY");
  if (!display) return 0;
  const std::string s = display;
  const size_t colon = s.rfind(':');
  // Searching from the last colon keeps dots in a host name out of it: ":0.1" gives screen 1, ":0"
  // has no dot and gives 0.
  const size_t dot = s.find('.', colon == std::string::npos ? 0 : colon);
  return dot == std::string::npos ? 0 : std::atoi(s.c_str() + dot + 1);
}

bool X11CompositorRunning() {
  xcb_connection_t* c = x11::Connection();
  if (!c) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(ScreenNumberOfDisplay());
  const xcb_atom_t selection = x11::Atom(c, name.c_str(), true);
  if (selection == XCB_ATOM_NONE) return false;
  const x11::Reply<xcb_get_selection_owner_reply_t> owner{
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr)};
  // A null reply counts as no compositor.
  return owner && owner->owner != XCB_WINDOW_NONE;
}
#endif

bool AskDisplay() {
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith(QLatin1String("wayland"))) return true;
#ifdef QV_HAVE_XCB
  if (platform == QLatin1String("xcb")) return X11CompositorRunning();
#endif
  return false;
}

}  // namespace

bool IsCompositionEnabled() {
  if (!Cached()) Cached() = AskDisplay();
  return *Cached();
}

void OverrideCompositionEnabled(int state) {
  if (state < 0) {
    Cached().reset();
  } else {
    Cached() = state != 0;
  }
}

}  // namespace DuiLib
