#pragma once

#include <functional>

class DataMgr;

// What the editors rely on from the running program, replaceable by tests: the data store they
// read catalogues and word libraries from, and the media plug-in check that runs before every
// preview and conversion (true when the plug-in is there; the program's check installs it).
DataMgr& TtsData();
void SetTtsData(DataMgr* data);
bool TtsPlugInReady();
void SetTtsPlugInCheck(std::function<bool()> check);
