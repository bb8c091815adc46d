#pragma once

#include "base/MsgWindowTarget.h"
#include "platform/LocalMessageSocket.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

// The copy-data record a text message's handler gets through LPARAM; valid during the call.
struct CopyDataStruct {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// The hidden window through which everything that must reach the UI thread arrives: posts from
// worker threads, the activation request of a second start and the text messages of other
// processes. It only maps a message id to the handler registered for it.
class MsgWindow {
 public:
  using Handler = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;
  using Handle = std::shared_ptr<MsgWindowTarget>;

  static constexpr uint32_t kCopyData = 0x4A;
  static constexpr uint32_t kUser = 0x400;

  MsgWindow() = default;
  ~MsgWindow();
  MsgWindow(const MsgWindow&) = delete;
  MsgWindow& operator=(const MsgWindow&) = delete;

  // The process's window; it lives until the process ends.
  static MsgWindow* Instance();

  // On the UI thread, with the Qt application object made. Serves the class name to other
  // processes of this user as well. `window` stays empty on failure.
  void Create(const std::wstring& className, Handle& window);
  // Written on the UI thread before messages arrive; read there only.
  void RegisterHandler(uint32_t message, Handler handler);
  intptr_t WndProc(MsgWindowTarget* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
  void Dispatch(uint32_t message, uintptr_t wParam, intptr_t lParam);
  // UI thread: stops serving other processes, hands every accepted post to its handler, then
  // refuses later posts.
  void Destroy();

 private:
  Handle _window;
  std::map<uint32_t, Handler> _handlers;
  platform::LocalMessageServer _server;
};
