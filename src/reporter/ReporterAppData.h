#pragma once

#include <memory>
#include <string>

#include "net/DataPostMgr.h"

// The reporter's own identity for the statistics endpoint, filled as the client fills its
// application data.
struct ReporterAppData {
  std::string deviceId;
  std::string version;
  std::string osName;
  bool is64BitOnWow = false;  // a 32-bit program on a 64-bit system; never so here
  std::string channel;
  std::string subChannel;
  std::string clientId = "QvAudio1.0";
  std::string productName = "Bravek";
};

// The device id is the text of "id" in the ApplicationId folder; when that cannot be read or
// is empty, a new GUID is made and written there.
std::shared_ptr<ReporterAppData> BuildReporterAppData(const std::wstring& applicationIdDir,
                                                      const std::string& channel);

DataPostAppInfo MakeReporterPostAppInfo(const ReporterAppData& data);

// Starts the statistics poster with the reporter's identity and queues the event "crash".
void ReportCrash(const std::string& channel);
