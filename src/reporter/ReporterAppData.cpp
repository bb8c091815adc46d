/*
 * Gathers the identity the reporter sends with its statistics and queues one crash event under it.
 * ReportCrash builds the data, converts it to the poster's record and starts the poster before it
 * posts the event.
 */
#include "reporter/ReporterAppData.h"

#include <json/value.h>

#include "base/AppPaths.h"
#include "base/CommonHelper.h"
#include "base/FileUtil.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "net/DataPostEvents.h"
#include "platform/Unicode.h"

std::shared_ptr<ReporterAppData> BuildReporterAppData(const std::wstring& applicationIdDir,
                                                      const std::string& channel) {
  auto data = std::make_shared<ReporterAppData>();
  const std::wstring idFile = applicationIdDir.empty() ? L"" : applicationIdDir + L"/id";
  std::string id;
  // With an empty folder name, neither the read nor the write is tried, and the new id lasts for
  // this run only. A failed write is logged and the id is used all the same.
  if (idFile.empty() || !ReadFileToString(id, idFile) || id.empty()) {
    id = platform::WideToUtf8String(NewGuidStringW());
    if (idFile.empty() || !WriteStringToFile(idFile, id)) {
      LOG_WARN(L"reporter: the device id cannot be kept");
    }
  }
  data->deviceId = id;
  data->version = platform::WideToUtf8String(GetAppVersion());
  if (data->version.empty()) data->version = "1.0.0.0000";
  data->osName = platform::WideToUtf8String(GetOSName());
  data->channel = channel.empty() ? "Qv" : channel;
  data->subChannel = platform::WideToUtf8String(GetSubChannel());
  return data;
}

DataPostAppInfo MakeReporterPostAppInfo(const ReporterAppData& data) {
  DataPostAppInfo info;
  info.device_number = data.deviceId;
  info.version = data.version;
  // The names shift here: the channel goes out as product and the sub-channel as channel, so an
  // empty channel argument is sent as product "Qv".
  info.product = data.channel;
  info.channel = data.subChannel;
  info.ua = data.osName;
  return info;
}

void ReportCrash(const std::string& channel) {
  const auto data = BuildReporterAppData(GetApplicationIdDir(), channel);
  if (!DataPostStart(std::make_shared<DataPostAppInfo>(MakeReporterPostAppInfo(*data)))) {
    LOG_WARN(L"reporter: statistics not started");
  }
  PostCrashEvent(Json::Value(Json::objectValue));
}
