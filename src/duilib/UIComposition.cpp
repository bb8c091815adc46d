#include "duilib/UIComposition.h"

#include <QByteArray>
#include <QGuiApplication>

#include <optional>
#include <string>

#ifdef QV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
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
  const size_t dot = s.find('.', colon == std::string::npos ? 0 : colon);
  return dot == std::string::npos ? 0 : std::atoi(s.c_str() + dot + 1);
}

bool X11CompositorRunning() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(ScreenNumberOfDisplay());
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
  if (!atom) return false;
  const xcb_atom_t selection = atom->atom;
  std::free(atom);
  if (selection == XCB_ATOM_NONE) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
  if (!owner) return false;
  const bool running = owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  return running;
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
