#pragma once

namespace webengine {

// Makes the GL context the engine shares its pictures through with the windows, unless the
// application already has one. Called right before the engine module is loaded, never at the
// start: making it loads the GL driver (Mesa's software renderer with LLVM on a desktop
// without a GPU), which a start that never shows a page must not pay for. UI thread only.
void ShareGlContextWithEngine();

}  // namespace webengine
