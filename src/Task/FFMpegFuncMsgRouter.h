#pragma once

#include <functional>
#include <map>
#include <memory>

#include "Task/FFMpegFuncMsg.h"

class MsgMgr;

// Hands each media-job message, on the UI thread, to the receiver named by its first caller
// string: the receiver's number in decimal (a page's kind for pages). A message whose tag names
// no receiver is dropped; the message manager has already ended its task.
class FFMpegFuncMsgRouter {
 public:
  using Receiver = std::function<void(const std::shared_ptr<FFMpegFuncMsg>& msg)>;

  // An empty receiver removes the tag's.
  void SetReceiver(int tag, Receiver receiver);
  // Binds the router to the manager's MSG_FFMPEG_FUNC; the router must outlive the binding.
  void Attach(MsgMgr& messages);
  // True when a receiver took the message.
  bool Route(const std::shared_ptr<FFMpegFuncMsg>& msg) const;

 private:
  std::map<int, Receiver> _receivers;
};
