#pragma once

class DataMgr;

// The data store the editors read their catalogues and word libraries from: the process's own
// unless a test hands in one of its own.
DataMgr& TtsData();
void SetTtsData(DataMgr* data);
