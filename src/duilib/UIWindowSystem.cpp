#include "duilib/UIWindowSystem.h"

#include "base/Logger.h"
#include "duilib/UIImageData.h"
#include "duilib/UIManager.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef QV_HAVE_XCB
#include "duilib/UIX11.h"
#endif

namespace DuiLib {

#ifdef QV_HAVE_XCB
using x11::Atom;
using x11::Reply;
using x11::RootOf;
#endif

bool SetProgramIconFromSkin(LPCTSTR path) {
  std::string bytes;
  QImage image;
  if (!CPaintManagerUI::LoadResourceFile(path, bytes) || !ReadImageData(bytes, path, image)) {
    LOG_WARN(L"DuiLib: the program icon %ls cannot be loaded", path);
    return false;
  }
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
  return true;
}

void KeepOutOfTaskbar(QWidget* window) {
#ifdef QV_HAVE_XCB
  xcb_connection_t* c = x11::Connection();
  if (!window || !window->isWindow() || !c) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  if (state == XCB_ATOM_NONE) return;
  // Qt merges its own states (above, modal...) into what the property holds when it maps the
  // window, so the property is kept as it is and only added to.
  std::vector<xcb_atom_t> atoms;
  if (const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
          c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 1024), nullptr)}) {
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
      const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
      atoms.assign(values, values + xcb_get_property_value_length(reply.get()) / 4);
    }
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const xcb_atom_t atom = Atom(c, name);
    if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
      atoms.push_back(atom);
    }
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
#else
  (void)window;
#endif
}

bool PrimaryButtonHeldNow() {
#ifdef QV_HAVE_XCB
  if (xcb_connection_t* c = x11::Connection()) {
    if (const Reply<xcb_query_pointer_reply_t> reply{
            xcb_query_pointer_reply(c, xcb_query_pointer(c, RootOf(c)), nullptr)}) {
      return (reply->mask & XCB_BUTTON_MASK_1) != 0;
    }
  }
#endif
  return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0;
}

bool RequestWindowRect(QWidget* window, const QRect& target, const std::function<bool()>& first) {
#ifdef QV_HAVE_XCB
  xcb_connection_t* c = x11::Connection();
  if (!window || !window->isWindow() || !window->windowHandle() || !c) {
    if (first) first();
    return false;
  }
  const auto id = static_cast<xcb_window_t>(window->winId());
  const Reply<xcb_translate_coordinates_reply_t> at{xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, id, RootOf(c), 0, 0), nullptr)};
  // The X server counts in device pixels: the change is scaled, from where the window is now.
  const qreal ratio = window->windowHandle()->devicePixelRatio();
  const QRect now = window->geometry();
  if ((first && !first()) || !at) return false;
  const uint32_t values[] = {
      static_cast<uint32_t>(at->dst_x + qRound((target.x() - now.x()) * ratio)),
      static_cast<uint32_t>(at->dst_y + qRound((target.y() - now.y()) * ratio)),
      static_cast<uint32_t>(std::max(1, qRound(target.width() * ratio))),
      static_cast<uint32_t>(std::max(1, qRound(target.height() * ratio)))};
  xcb_configure_window(c, id,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
  xcb_flush(c);
  return true;
#else
  (void)window;
  (void)target;
  if (first) first();
  return false;
#endif
}

bool BringBackHiddenWindow(QWidget* window) {
#ifdef QV_HAVE_XCB
  xcb_connection_t* c = x11::Connection();
  if (!window || !window->isWindow() || !window->isVisible() || !window->windowHandle() || !c) {
    return false;
  }
  const auto id = static_cast<xcb_window_t>(window->winId());
  const Reply<xcb_get_window_attributes_reply_t> attributes{
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr)};
  if (!attributes || attributes->map_state == XCB_MAP_STATE_VIEWABLE) return false;
  const xcb_atom_t active = Atom(c, "_NET_ACTIVE_WINDOW");
  if (active == XCB_ATOM_NONE) return false;
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = id;
  request.type = active;
  // The request of a pager: the user's own, which no focus-stealing rule holds back; a second
  // start or a click on the tray icon is just that.
  request.data.data32[0] = 2;
  request.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(c, 0, RootOf(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(c);
  return true;
#else
  (void)window;
  return false;
#endif
}

bool WindowManagerMaximises(QWidget* window) {
#ifdef QV_HAVE_XCB
  if (xcb_connection_t* c = x11::Connection()) {
    const auto property = [c](xcb_window_t window, const char* name, xcb_atom_t type) {
      std::vector<uint32_t> values;
      const xcb_atom_t atom = Atom(c, name, true);
      if (atom == XCB_ATOM_NONE) return values;
      if (const Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(
              c, xcb_get_property(c, 0, window, atom, type, 0, 4096), nullptr)}) {
        if (reply->format == 32 && reply->type == type) {
          const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
          values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
        }
      }
      return values;
    };
    // A manager that has gone leaves its check window named on the root: only a check window
    // that still names itself stands for one that runs.
    const std::vector<uint32_t> check =
        property(RootOf(c), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW);
    if (check.empty() || property(check[0], "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW) != check) {
      return false;
    }
    const auto lists = [c](const std::vector<uint32_t>& atoms, const char* horizontal,
                           const char* vertical) {
      const auto has = [&](const char* name) {
        const xcb_atom_t atom = Atom(c, name, true);
        return atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
      };
      return has(horizontal) && has(vertical);
    };
    if (!lists(property(RootOf(c), "_NET_SUPPORTED", XCB_ATOM_ATOM), "_NET_WM_STATE_MAXIMIZED_HORZ",
               "_NET_WM_STATE_MAXIMIZED_VERT")) {
      return false;
    }
    // A manager that lists what a window it manages may do can leave maximising out (a dialog,
    // a window of fixed size, on some desktops); a window not managed yet lists nothing.
    if (!window || !window->windowHandle()) return true;
    const std::vector<uint32_t> allowed = property(static_cast<xcb_window_t>(window->winId()),
                                                   "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM);
    return allowed.empty() ||
           lists(allowed, "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT");
  }
#endif
  (void)window;
  return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

#ifdef QV_HAVE_XCB
namespace {

// As Qt picks its platform: the one named, else X11 but in a Wayland session.
bool WindowsGoToX11() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (!platform.isEmpty()) return platform.startsWith("xcb");
  return qgetenv("XDG_SESSION_TYPE") != "wayland";
}

}  // namespace
#endif

bool DisplayAnswersWithin(std::chrono::milliseconds bound) {
#ifdef QV_HAVE_XCB
  const QByteArray display = qgetenv("DISPLAY");
  if (display.isEmpty() || !WindowsGoToX11()) return true;
  struct Probe {
    std::mutex lock;
    std::condition_variable done;
    bool answered = false;
  };
  auto probe = std::make_shared<Probe>();
  // The connection has no time limit of its own: a thread makes it, and one that never returns
  // is left behind for the process's end, which that display brings. A refusal is an answer
  // too: the window library then tells why itself.
  std::thread([probe, display] {
    xcb_disconnect(xcb_connect(display.constData(), nullptr));
    const std::lock_guard<std::mutex> hold(probe->lock);
    probe->answered = true;
    probe->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> hold(probe->lock);
  return probe->done.wait_for(hold, bound, [&] { return probe->answered; });
#else
  (void)bound;
  return true;
#endif
}

int DisplayConnectionFd() {
#ifdef QV_HAVE_XCB
  xcb_connection_t* c = x11::Connection();
  return c != nullptr ? xcb_get_file_descriptor(c) : -1;
#else
  return -1;
#endif
}

}  // namespace DuiLib
