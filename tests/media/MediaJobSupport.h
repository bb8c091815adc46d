#pragma once

#include "Task/FFMpegFuncTask.h"
#include "support/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace media_test {

// A plug-in folder holding the system's FFmpeg, as the plug-in install links it.
struct PlugIn {
  testing_support::TempFolder folder;
  PlugIn() { std::filesystem::create_symlink("/usr/bin/ffmpeg", folder.path() / "ffmpeg"); }
  std::string Path() const { return folder.str() + "/"; }
};

// Every message one media job posted, in order.
struct JobMessages {
  std::vector<std::shared_ptr<FFMpegFuncMsg>> messages;
  const FFMpegFuncMsg& Final() const { return *messages.back(); }
  std::vector<int> Progress() const {
    std::vector<int> values;
    for (const auto& m : messages) {
      if (!m->isResult) values.push_back(m->progress);
    }
    return values;
  }
  int Finals() const {
    int count = 0;
    for (const auto& m : messages) count += m->isResult ? 1 : 0;
    return count;
  }
};

}  // namespace media_test
