#pragma once

#include <chrono>
#include <string>

// The media-file library is bound when a job first needs it rather than with the program:
// loading GStreamer and reading its plug-in registry costs a start that may never play a sound
// half a dozen libraries and their memory, and would hold the dynamic loader and the processor
// while the window is being built. A job that knows it will play soon (a preview asked for)
// starts the binding on a thread of its own; whatever needs the library asks for it first and
// then finds it bound, whether it comes before, during or after that.

// Start-up (UI thread): binds the library (as `GlobalInitMediaPlayer` does) later, on
// `StartDeferredMediaPlayerInit` or on the first `EnsureMediaPlayerInit`, whichever is first.
void DeferMediaPlayerInit();
// The same with both folders given (each ending with '/').
void DeferMediaPlayerInit(const std::wstring& libraryFolder, const std::wstring& pluginFolder);
// A job that will need the library soon (UI thread): binds on a thread of its own; false when
// nothing was deferred or it has begun already.
bool StartDeferredMediaPlayerInit();
// Any thread, before reading the binding: binds here when the deferred binding has not begun,
// waits at most `bound` while another thread binds. True when no binding is outstanding.
bool EnsureMediaPlayerInit(std::chrono::milliseconds bound = std::chrono::milliseconds(30000));
// Exit (UI thread), before the library is unbound: a binding not begun never happens; one
// under way is waited for (5 s). False when it still runs: the library must stay bound then.
bool CloseMediaPlayerInit();
