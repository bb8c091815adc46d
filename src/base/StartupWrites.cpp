/*
 * Queues functions while a hold is on and runs them in order at the flush; without a hold it runs
 * them at once.
 */
#include "base/StartupWrites.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

std::optional<std::vector<std::function<void()>>>& Held() {
  static std::optional<std::vector<std::function<void()>>> held;
  return held;
}

}  // namespace

void HoldStartupWrites() {
  if (!Held()) Held().emplace();
}

void FlushStartupWrites() {
  if (!Held()) return;
  // The hold ends before the first write runs, so a write that requests another has it run at
  // once.
  std::vector<std::function<void()>> writes = std::move(*Held());
  Held().reset();
  for (auto& write : writes) write();
}

void RunStartupWrite(std::function<void()> write) {
  if (!write) return;
  if (Held()) {
    Held()->push_back(std::move(write));
    return;
  }
  write();
}
