#pragma once

#include <string>

// The desktop clipboard. X11 and Wayland clipboards need a live window that serves the
// requests, so the UI layer installs the real one at start; until then nothing can be copied.
namespace platform {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // Places Unicode plain text on the clipboard; false when the clipboard refused it.
  virtual bool SetText(const std::wstring& text) = 0;
};

// The installed clipboard, or null. Installed and used on the UI thread.
IClipboard* GetClipboard();
void SetClipboard(IClipboard* clipboard);

}  // namespace platform
