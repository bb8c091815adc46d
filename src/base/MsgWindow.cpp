#include "base/MsgWindow.h"

#include "base/Logger.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

MsgWindow::~MsgWindow() { Destroy(); }

MsgWindow* MsgWindow::Instance() {
  // Never destroyed: worker threads may still post while static objects are torn down.
  static MsgWindow* instance = new MsgWindow();
  return instance;
}

void MsgWindow::Create(const std::wstring& className, Handle& window) {
  window.reset();
  if (_window) {
    window = _window;
    return;
  }
  auto* app = QCoreApplication::instance();
  if (app == nullptr || app->thread() != QThread::currentThread()) {
    // Every later post would vanish; say so instead of handing out a dead window.
    LOG_ERROR(L"message window %ls not created: no application loop on this thread",
              className.c_str());
    return;
  }
  auto target = std::make_shared<MsgWindowTarget>(this);
  target->Open();
  std::weak_ptr<MsgWindowTarget> weak = target;
  auto deliver = [weak](platform::LocalMessage&& message) {
    auto to = weak.lock();
    if (!to) return;
    if (message.id == kCopyData) {
      to->PostCopyData(static_cast<uintptr_t>(message.wParam), std::move(message.bytes));
    } else {
      to->Post(message.id, static_cast<uintptr_t>(message.wParam),
               static_cast<intptr_t>(message.lParam));
    }
  };
  // Called on the server's thread only. At most one line a second: refusals come in floods.
  auto refused = [name = className, last = std::chrono::steady_clock::time_point(),
                  quiet = uint64_t{0}](const std::string& reason) mutable {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::seconds(1)) {
      ++quiet;
      return;
    }
    LOG_WARN(L"message window %ls refused %hs (and %llu more since the last report)", name.c_str(),
             reason.c_str(), static_cast<unsigned long long>(quiet));
    last = now;
    quiet = 0;
  };
  const bool served = _server.Start(className, deliver, refused);
  if (!served) {
    LOG_ERROR(L"message window %ls cannot be reached by other processes", className.c_str());
  }
  _window = target;
  window = target;
}

void MsgWindow::RegisterHandler(uint32_t message, Handler handler) {
  _handlers[message] = std::move(handler);
}

intptr_t MsgWindow::WndProc(MsgWindowTarget* /*window*/, uint32_t message, uintptr_t wParam,
                            intptr_t lParam) {
  // The system's own messages stop here, as the default window procedure would take them.
  if (message <= kUser && message != kCopyData) return 0;
  Dispatch(message, wParam, lParam);
  return 0;
}

void MsgWindow::Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const auto it = _handlers.find(message);
  if (it != _handlers.end() && it->second) it->second(message, wParam, lParam);
}

void MsgWindow::Destroy() {
  _server.Stop();
  if (_window) {
    _window->Close();
    _window.reset();
  }
}
