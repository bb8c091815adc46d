/*
 * Finds the X connection Qt already holds and answers small queries on it, each atom lookup
 * waiting for the server's reply.
 */
#include "duilib/UIX11.h"

#ifdef QV_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <string>

namespace DuiLib::x11 {

xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists) {
  // With nullptr for the error, a failed request shows only as a null reply.
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      c,
      xcb_intern_atom(c, onlyIfExists ? 1 : 0,
                      static_cast<uint16_t>(std::char_traits<char>::length(name)), name),
      nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

xcb_connection_t* Connection() {
  if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootOf(xcb_connection_t* c) {
  // Takes the first screen of the connection's setup data, without a round trip.
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace DuiLib::x11
#endif
