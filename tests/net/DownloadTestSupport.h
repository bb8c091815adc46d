/*
 * Helpers for the download tests: a recorder whose static callback appends each report under a
 * lock, and a search for temporary files that a download left in a folder.
 */
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "net/HttpDownload.h"

namespace net_test {

// Collects what a download reports to its callback.
struct StateRecorder {
  struct Entry {
    int state;
    double total;
    double now;
  };
  std::mutex mutex;
  std::vector<Entry> entries;

  static void Callback(int state, double total, double now, void* user) {
    auto* self = static_cast<StateRecorder*>(user);
    std::lock_guard lock(self->mutex);
    self->entries.push_back({state, total, now});
  }
  std::vector<int> States() {
    std::lock_guard lock(mutex);
    std::vector<int> states;
    for (const auto& e : entries) {
      // Collapses repeats, so start, progress, progress, complete becomes three states however
      // many progress reports came.
      if (states.empty() || states.back() != e.state) states.push_back(e.state);
    }
    return states;
  }
};

// Names in the folder that are temporary files of a download.
inline std::vector<std::string> TempFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Matches anywhere in the name, so a record such as "file.bin_tmp.validator" counts as a
    // leftover too.
    if (name.find("_tmp") != std::string::npos) names.push_back(name);
  }
  return names;
}

}  // namespace net_test
