#include "tts/TtsDataSource.h"

#include "logic/DataMgr.h"

namespace {
DataMgr* g_data = nullptr;
}

DataMgr& TtsData() { return g_data ? *g_data : DataMgr::Instance(); }

void SetTtsData(DataMgr* data) { g_data = data; }
