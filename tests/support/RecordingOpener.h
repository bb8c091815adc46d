/*
 * Stands in for the desktop in a test: each request appends its path or URL to the list for its
 * kind, then reports success through the outcome callback, if one is given, before the call
 * returns, so no loop need turn.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/DesktopOpener.h"

namespace testing_support {

// Records what is handed to the desktop; nothing is shown or opened.
class RecordingOpener : public platform::IDesktopOpener {
 public:
  bool ShowItemInFolder(const std::string& path, platform::OpenOutcome outcome) override {
    shown.push_back(path);
    if (outcome) outcome(true);
    return true;
  }
  bool OpenFile(const std::string& path, platform::OpenOutcome outcome) override {
    files.push_back(path);
    if (outcome) outcome(true);
    return true;
  }
  bool OpenUrl(const std::string& url, platform::OpenOutcome outcome) override {
    opened.push_back(url);
    if (outcome) outcome(true);
    return true;
  }
  std::vector<std::string> shown;
  std::vector<std::string> files;
  std::vector<std::string> opened;
};

}  // namespace testing_support
