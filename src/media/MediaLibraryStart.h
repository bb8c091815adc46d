#pragma once

#include <chrono>
#include <string>

// The media-file library is bound once the main window stands rather than before it: loading
// GStreamer and reading its plug-in registry would hold the dynamic loader and the processor
// while the window is being built. Whatever needs the library asks for it first and then finds
// it bound, whether it comes before, during or after that.

// Start-up (UI thread): binds the library (as `GlobalInitMediaPlayer` does) later, on
// `StartDeferredMediaPlayerInit` or on the first `EnsureMediaPlayerInit`, whichever is first.
void DeferMediaPlayerInit();
// The same with both folders given (each ending with '/').
void DeferMediaPlayerInit(const std::wstring& libraryFolder, const std::wstring& pluginFolder);
// Once the main window stands (UI thread): binds on a thread of its own; false when nothing
// was deferred or it has begun already.
bool StartDeferredMediaPlayerInit();
// Any thread, before reading the binding: binds here when the deferred binding has not begun,
// waits at most `bound` while another thread binds. True when no binding is outstanding.
bool EnsureMediaPlayerInit(std::chrono::milliseconds bound = std::chrono::milliseconds(30000));
// Exit (UI thread), before the library is unbound: a binding not begun never happens; one
// under way is waited for (5 s). False when it still runs: the library must stay bound then.
bool CloseMediaPlayerInit();
