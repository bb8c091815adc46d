/*
 * Holds the process-wide clipboard pointer in an atomic, without owning or deleting the object.
 */
#include "platform/Clipboard.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<IClipboard*> g_clipboard{nullptr};
}

IClipboard* GetClipboard() { return g_clipboard.load(); }
void SetClipboard(IClipboard* clipboard) { g_clipboard.store(clipboard); }

}  // namespace platform
