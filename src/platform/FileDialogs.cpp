/*
 * Keeps the installed dialogs in an atomic pointer, without owning or deleting them.
 */
#include "platform/FileDialogs.h"

#include <atomic>

namespace platform {
namespace {
std::atomic<IFileDialogs*> g_dialogs{nullptr};
}

IFileDialogs* GetFileDialogs() { return g_dialogs.load(); }
void SetFileDialogs(IFileDialogs* dialogs) { g_dialogs.store(dialogs); }

}  // namespace platform
