#pragma once

namespace DuiLib {

// Whether a compositing window manager runs, so windows can be partly transparent (soft
// shadows, anti-aliased round corners). On X11 that is the owner of the _NET_WM_CM_Sn
// selection; Wayland always composites; offscreen and other platforms do not. Asked once.
bool IsCompositionEnabled();

// Tests and screenshots decide instead of the display: 1 on, 0 off, -1 ask the display again.
void OverrideCompositionEnabled(int state);

}  // namespace DuiLib
