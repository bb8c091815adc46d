/*
 * Runs the installed check when there is one and otherwise asks the logic manager, on each call.
 */
#include "pages/PagePlugInCheck.h"

#include "logicmgr/LogicMgr.h"

namespace {

PagePlugInCheck& Hook() {
  static PagePlugInCheck check;
  return check;
}

}  // namespace

void SetPagePlugInCheck(PagePlugInCheck check) { Hook() = std::move(check); }

int CheckPagePlugIn() { return Hook() ? Hook()() : LogicMgr::Instance().CheckFFmpegPlugIn(); }
