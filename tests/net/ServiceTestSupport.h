#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "net/ServiceSettings.h"
#include "platform/Unicode.h"
#include "service/ServiceSupport.h"

namespace service_test {

inline constexpr char kProduct[] = "qvdx";
inline constexpr char kChannel[] = "web01";
inline constexpr char kDevice[] = "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}";

// The settings file lives under an application-data folder of the test process, fixed before
// the first lookup (the client remembers the file's path for the whole process).
inline std::filesystem::path UrlIniPath() {
  static const std::filesystem::path path = [] {
    static std::string home =
        (std::filesystem::temp_directory_path() / "qv-service-XXXXXX").string();
    if (mkdtemp(home.data()) == nullptr) std::abort();
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    // The folder made here, whatever the variable says by the end: a test may point it
    // elsewhere, and that folder is not ours to delete.
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(home, ec);
    });
    return std::filesystem::path(platform::WideToUtf8String(GetUrlIniPath(kProduct)));
  }();
  return path;
}

// Replaces the settings file: the test secrets plus the given [Param] values.
inline void WriteSettings(const std::map<std::string, std::string>& values) {
  std::map<std::string, std::string> all{{"sign_salt", standin::kTestSignSalt},
                                         {"client_apikey", standin::kTestClientApiKey},
                                         {"tts_appkey", standin::kTestTtsAppKey}};
  for (const auto& [key, value] : values) all[key] = value;
  std::ofstream out(UrlIniPath(), std::ios::binary | std::ios::trunc);
  out << "[Param]\r\n";
  for (const auto& [key, value] : all) out << key << "=" << value << "\r\n";
}

// Every cloud host pointed at one base URL.
inline std::map<std::string, std::string> CloudHosts(const std::string& base) {
  return {{"storage_domain", base},
          {"ocr_domain", base},
          {"speech_domain", base},
          {"ssml_domain", base}};
}

}  // namespace service_test
