#pragma once

#include <string>
#include <vector>

#include "platform/DesktopOpener.h"

namespace testing_support {

// Records what is handed to the desktop; nothing is shown or opened.
class RecordingOpener : public platform::IDesktopOpener {
 public:
  bool ShowItemInFolder(const std::string& path) override {
    shown.push_back(path);
    return true;
  }
  bool OpenUrl(const std::string& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<std::string> shown;
  std::vector<std::string> opened;
};

}  // namespace testing_support
