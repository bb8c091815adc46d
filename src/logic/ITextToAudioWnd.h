#pragma once

#include <memory>

struct FFMpegFuncMsg;

// The dubbing page's text-to-speech pop-up (CTextToAudioWnd) while it is open; its media jobs
// carry caller tag "15".
class ITextToAudioWnd {
 public:
  virtual ~ITextToAudioWnd() = default;

  // Progress or final result of a preview or conversion the pop-up started.
  virtual void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) = 0;
};
