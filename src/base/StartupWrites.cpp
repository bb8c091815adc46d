#include "base/StartupWrites.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

// Never destroyed: a library's exit() flushes it after the static objects' end has begun.
std::optional<std::vector<std::function<void()>>>& Held() {
  static auto* held = new std::optional<std::vector<std::function<void()>>>();
  return *held;
}

}  // namespace

void HoldStartupWrites() {
  if (!Held()) Held().emplace();
}

void FlushStartupWrites() {
  if (!Held()) return;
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
