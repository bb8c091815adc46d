/*
 * Receivers sit in a map by number; the callback bound in Attach passes a message to Route, which
 * turns the message's first tag into a number and calls the receiver stored there, in place and
 * before returning.
 */
#include "Task/FFMpegFuncMsgRouter.h"

#include "base/CommonHelper.h"
#include "base/Logger.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"

void FFMpegFuncMsgRouter::SetReceiver(int tag, Receiver receiver) {
  if (receiver) {
    _receivers[tag] = std::move(receiver);
  } else {
    _receivers.erase(tag);
  }
}

void FFMpegFuncMsgRouter::Attach(MsgMgr& messages) {
  messages.BindResult<FFMpegFuncMsg>(
      MSG_FFMPEG_FUNC, [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { Route(msg); });
}

bool FFMpegFuncMsgRouter::Route(const std::shared_ptr<FFMpegFuncMsg>& msg) const {
  if (!msg) return false;
  const auto it = _receivers.find(StringToInt(msg->tag1));
  if (it == _receivers.end()) {
    LOG_WARN(L"no receiver for media message of tag \"%hs\"", msg->tag1.c_str());
    return false;
  }
  it->second(msg);
  return true;
}
