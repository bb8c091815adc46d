/*
 * Serves the data store and the plug-in check through replaceable hooks, each falling back to the
 * program's singleton while nothing is set.
 */
#include "tts/TtsDataSource.h"

#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"

namespace {
// Not owned: it must outlive its use here or be reset to null.
DataMgr* g_data = nullptr;

std::function<bool()>& PlugInCheck() {
  static std::function<bool()> check;
  return check;
}
}  // namespace

DataMgr& TtsData() { return g_data ? *g_data : DataMgr::Instance(); }

void SetTtsData(DataMgr* data) { g_data = data; }

bool TtsPlugInReady() {
  if (PlugInCheck()) return PlugInCheck()();
  return LogicMgr::Instance().CheckFFmpegPlugIn() == 0;
}

void SetTtsPlugInCheck(std::function<bool()> check) { PlugInCheck() = std::move(check); }
