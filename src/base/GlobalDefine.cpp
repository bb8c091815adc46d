/*
 * Holds process-wide state; the exit flag starts false on first use.
 */
#include "base/GlobalDefine.h"

std::atomic<int32_t> SequenceCounter{1};

std::map<std::wstring, bool> g_installedFontNames;

bool& GetRunSetupAtExitFlag() {
  static bool runSetupAtExit = false;
  return runSetupAtExit;
}
