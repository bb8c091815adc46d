/*
 * Answers which channel and sub-channel the program belongs to, and which version and system it
 * reports. The channel and sub-channel sit in static strings guarded by one mutex and, once
 * non-empty, stay unchanged. The sub-channel search builds its key from the channel, so a channel
 * first given after a successful search no longer affects the sub-channel.
 */
#include "base/SystemInfo.h"

#include <mutex>

#include "BuildConfig.h"
#include "base/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/InstallInfo.h"
#include "platform/OsRelease.h"
#include "platform/ProgramPath.h"

namespace {

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

std::wstring& ChannelCache() {
  static std::wstring channel;
  return channel;
}

std::wstring& SubChannelCache() {
  static std::wstring subChannel;
  return subChannel;
}

// The registry value was read into 260 bytes: 129 wide characters and the terminator.
constexpr std::size_t kChannelNameMaxChars = 129;

}  // namespace

std::wstring GetChannel(const std::wstring& initial) {
  std::lock_guard<std::mutex> guard(CacheLock());
  if (ChannelCache().empty() && !initial.empty()) ChannelCache() = initial;
  // The brand key is built in, so a caller that runs before start-up has set the channel
  // (a crash handler, a test) still finds the same per-user folder.
  return ChannelCache().empty() ? std::wstring(QV_BRAND_KEY) : ChannelCache();
}

std::vector<std::wstring> SplitSubChannel(const std::wstring& value) {
  std::vector<std::wstring> parts;
  std::size_t start = 0;
  // "a__b_" gives "a", "" and "b": after the last "_" start equals the size and the loop ends.
  while (start < value.size()) {
    const std::size_t separator = value.find(L'_', start);
    if (separator == std::wstring::npos) {
      parts.push_back(value.substr(start));
      break;
    }
    parts.push_back(value.substr(start, separator - start));
    start = separator + 1;
  }
  return parts;
}

std::wstring FindSubChannel(const std::wstring& moduleDir, const std::wstring& installIni,
                            const std::wstring& channelKey) {
  const std::wstring configured = platform::GetPrivateProfileString(
      L"param", L"subchannel", L"", 260, moduleDir + L"data/config.ini");
  // Any other configured value is ignored, and the install value decides.
  if (configured == L"test") return configured;
  const std::wstring key =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" +
      (channelKey.empty() ? std::wstring(L"qvdxAudio") : channelKey + L"Vuzad");
  const auto value = platform::ReadInstallValue(installIni, key, L"ChannelName");
  // A longer name is refused whole, not cut.
  if (!value || value->size() > kChannelNameMaxChars) return L"qvdx";
  const std::vector<std::wstring> parts = SplitSubChannel(*value);
  // "x_y_z" gives "y"; "x" and "x_" have a single part and come back whole.
  return parts.size() >= 2 ? parts[1] : *value;
}

std::wstring GetSubChannel() {
  {
    std::lock_guard<std::mutex> guard(CacheLock());
    if (!SubChannelCache().empty()) return SubChannelCache();
  }
  // Searched without the lock, because GetChannel takes the same non-recursive mutex and would
  // deadlock.
  const std::wstring found =
      FindSubChannel(GetModuleDir(), platform::GetInstallInfoPath(), GetChannel(L""));
  std::lock_guard<std::mutex> guard(CacheLock());
  // Two threads may search at once; the first non-empty result stored is the one both return.
  if (SubChannelCache().empty()) SubChannelCache() = found;
  return SubChannelCache();
}

std::wstring GetFileVersion(const std::wstring& path) {
  // Compared as text, so another spelling of the program's path gives an empty version.
  if (!path.empty() && path == platform::GetProgramPath()) return QV_PROGRAM_VERSION;
  return {};
}

std::wstring GetAppVersion() { return QV_PROGRAM_VERSION; }

bool IsVistaOrLater() { return true; }

std::wstring GetOSName() { return platform::GetOperatingSystemName(); }
