/*
 * Asks the service for the offered version, compares it with the local one and fetches the
 * installer when the offer is higher. Run first fills in an empty version and plug-in folder,
 * because the later steps build on them, then turns the reply into one CheckUpdateMsg that is
 * posted on success and failure alike. CompareVersions decides whether EnsureInstaller is called
 * at all. The address of the last download is kept in an ini file, so a repeated check can reuse
 * the installer on disk.
 */
#include "Task/CheckUpdateTask.h"

#include "base/AppPaths.h"
#include "base/FileUtil.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "base/SystemInfo.h"
#include "logic/MsgIds.h"
#include "logic/MsgMgr.h"
#include "net/HttpDownload.h"
#include "net/ServerApiEndpoints.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kTransferTimeoutSeconds = 30;
constexpr int kConnectTimeoutSeconds = 10;
constexpr std::size_t kUrlChars = 260;

// One bad part rejects the whole text: "1.10.0" gives 1, 10, 0, while "1..2", "1.2." and "v1.2"
// give nullopt.
std::optional<std::vector<long>> ParseVersion(const std::string& text) {
  std::vector<long> parts;
  std::size_t start = 0;
  if (text.empty()) return std::nullopt;
  while (true) {
    const std::size_t end = text.find('.', start);
    const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
    // At most nine digits keep a part at or below 999999999, which fits even a 32-bit long, so
    // strtol cannot overflow.
    if (part.empty() || part.size() > 9 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    parts.push_back(std::strtol(part.c_str(), nullptr, 10));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
  const auto left = ParseVersion(a);
  const auto right = ParseVersion(b);
  // With one readable text the result is 1 if it is the left and -1 if it is the right; two
  // unreadable texts compare equal.
  if (!left || !right) return (left ? 1 : 0) - (right ? 1 : 0);
  const std::size_t count = std::max(left->size(), right->size());
  for (std::size_t i = 0; i < count; ++i) {
    const long x = i < left->size() ? (*left)[i] : 0;
    const long y = i < right->size() ? (*right)[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

CheckUpdateTask::CheckUpdateTask(Poster poster) : _poster(std::move(poster)) {}

bool CheckUpdateTask::EnsureInstaller(const std::string& url) {
  // Without the per-user folder the installer would land in the working folder.
  if (pluginDir.empty()) {
    LOG_ERROR(L"CheckUpdateTask has no plug-in folder");
    return false;
  }
  const std::wstring installer = pluginDir + L"Setup.exe";
  const std::wstring iniPath =
      configIniPath.empty() ? GetAppDataDir() + L"/config.ini" : configIniPath;
  const std::wstring lastUrl =
      platform::GetPrivateProfileString(L"param", L"lastupdateurl", L"", kUrlChars, iniPath);
  // Both must hold: the address alone would accept a deleted file, and the file alone could belong
  // to an earlier offer.
  if (lastUrl == platform::Utf8ToWideString(url) && RegularFileExists(installer)) return true;
  // The old installer goes before the address is checked, so neither a refusal nor a failed
  // transfer leaves an earlier offer's Setup.exe in place.
  const std::string target = platform::WideToUtf8String(installer);
  ::unlink(target.c_str());
  // The installer is a program the user will run: it comes only over verified TLS.
  if (strncasecmp(url.c_str(), "https://", 8) != 0) {
    LOG_ERROR(L"CheckUpdateTask refuses an installer address that is not https");
    return false;
  }
  LOG_INFO(L"CheckUpdateTask.begin download Setup.exe.");
  HttpDownload download;
  download.timeout = kTransferTimeoutSeconds;
  download.connectTimeout = kConnectTimeoutSeconds;
  if (!download.DownloadFile(nullptr, url, target, nullptr) || !RegularFileExists(installer)) {
    ::unlink(target.c_str());
    LOG_ERROR(L"下载新的Setup.exe失败.");
    return false;
  }
  // Recorded only once the file is in place. A failed write still counts as success, since the
  // installer is there; at worst the next check downloads it again.
  if (!platform::WritePrivateProfileString(L"param", L"lastupdateurl",
                                           platform::Utf8ToWideString(url), iniPath))
    LOG_ERROR(L"CheckUpdateTask: lastupdateurl not written to %ls", iniPath.c_str());
  return true;
}

TaskFailureMsg CheckUpdateTask::MakeFailureMsg() {
  auto msg = std::make_shared<CheckUpdateMsg>();
  msg->callerTag = _context.callerTag;
  return {MSG_CHECK_UPDATE, msg};
}

void CheckUpdateTask::Run(TaskContext*) {
  LOG_INFO(L"start CheckUpdate");
  auto msg = std::make_shared<CheckUpdateMsg>();
  msg->taskId = taskId;
  msg->isResult = true;
  msg->isTaskFinish = true;
  msg->errorCode = 0;
  msg->callerTag = _context.callerTag;
  if (localVersion.empty()) localVersion = platform::WideToUtf8String(GetAppVersion());
  if (pluginDir.empty()) pluginDir = GetPluginDir();
  // EnsureInstaller appends "Setup.exe" directly, so the folder has to end with a slash.
  if (!pluginDir.empty() && pluginDir.back() != L'/') pluginDir += L'/';

  Json::Value reply;
  const int result = CheckSoftwareUpdate(_context.loginToken, _context.userId, _context.product,
                                         _context.channel, _context.deviceNumber, reply)
                         .result;
  // Used for the log line only; -1 stands for a result that carries no service code.
  const int serverCode =
      result == kServiceCodeNotOne ? std::atoi(JsonGetString(reply, "code", "").c_str()) : -1;
  msg->msg = JsonGetString(reply, "msg", "");
  msg->errorCode = ServiceResultToTaskError(result);
  // JsonCpp's find takes the begin and end of the key, hence the + 4, and gives null when the
  // member is absent. It must not be asked of an array or string, so isObject comes first.
  const Json::Value* data = reply.isObject() ? reply.find("data", "data" + 4) : nullptr;
  if (msg->errorCode != 0) {
    LOG_ERROR(L"CheckUpdateTask CheckSoftwareUpdate fail,code=%d,servercode=%d", result,
              serverCode);
  } else if (data == nullptr || !data->isObject()) {
    LOG_ERROR(L"CheckUpdateTask error.read data error");
  } else {
    msg->version = JsonGetString(*data, "version", "");
    msg->downloadUrl = JsonGetString(*data, "download_url", "");
    if (msg->version.empty() || msg->downloadUrl.empty()) {
      LOG_ERROR(L"CheckUpdateTask error.data error");
    } else {
      // Success means the reply was usable. If the installer cannot be fetched, the message still
      // says success, but with hasNewVersion false.
      msg->isSuccess = true;
      // An older or unreadable offer is no update: installing it would be a downgrade.
      msg->hasNewVersion =
          CompareVersions(msg->version, localVersion) > 0 && EnsureInstaller(msg->downloadUrl);
    }
  }
  if (_poster) {
    _poster(MSG_CHECK_UPDATE, msg);
  } else {
    MsgMgr::Instance().PostMsg(MSG_CHECK_UPDATE, msg);
  }
}
