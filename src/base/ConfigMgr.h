#pragma once

#include <json/value.h>

#include <mutex>
#include <string>

// The settings holder: "QvAudioConfig.txt" (styled JSON, only "ffmpeginstallpath") and
// "QvAudioIniConfig.ini" section "param", both in the per-user "Config" folder.
class ConfigMgr {
 public:
  static ConfigMgr& Instance();

  ConfigMgr() = default;
  ConfigMgr(const ConfigMgr&) = delete;
  ConfigMgr& operator=(const ConfigMgr&) = delete;

  // Runs once; a file that cannot be read, is not JSON or has no object at its root (a missing
  // one too) is replaced, at once or as the program's start-up writes are (StartupWrites.h).
  bool Init();
  bool Init(const std::wstring& configDir);
  // False when the file could not be written; the old file then stays as it was.
  bool Save();
  bool SetFFmpegInstallPath(const std::wstring& folder);

  std::wstring GetRecentUseTextTemplate();
  std::wstring GetRecentUseAnchor();
  std::wstring GetRecentUseBgMusic();
  std::wstring GetRecentUseAudioEffect();
  std::wstring GetParam(const std::wstring& key);
  // Writes a value of section "param"; false when the file could not be written.
  bool SetParam(const std::wstring& key, const std::wstring& value);
  // "closeper": 1 hide to the tray, 2 quit, 3 (also when absent or empty) ask.
  int GetClosePer();
  bool SetClosePer(int closePer);

 private:
  std::wstring ReadParam(const wchar_t* key, std::size_t bufferChars);

  std::mutex _lock;
  Json::Value _root;
  bool _initialised = false;
  bool _initResult = false;
  std::wstring _jsonPath;
  std::wstring _iniPath;
};
