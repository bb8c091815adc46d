#pragma once

#include "logic/ApplicationData.h"
#include "logic/CatalogueStore.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Where the store finds what it loads at start-up; every empty member means the program's own
// (folders of AppPaths, the brand key, the settings of the word-file cipher).
struct DataMgrSources {
  std::wstring dataDir;           // the "data" folder beside the program, ending with '/'
  std::wstring applicationIdDir;  // holds the device id file "id"
  std::wstring appDataDir;        // the per-user folder, holds "config.ini"
  std::function<std::wstring()> channel;
  std::function<std::wstring()> subChannel;
  std::function<std::wstring()> version;
  std::function<std::wstring()> osName;
  // 32 and 16 ASCII characters whose bytes are the AES-256 key and IV of the word file.
  std::function<std::string()> wordFileKey;
  std::function<std::string()> wordFileIv;
};

// Settings of the word-file cipher in "QvAudioUrl.ini", section "Param"; the built-in values
// are those of the shipped file.
inline constexpr wchar_t kKeyWordFileKey[] = L"word_file_key";
inline constexpr wchar_t kKeyWordFileIv[] = L"word_file_iv";
extern const char* const kDefaultWordFileKey;
extern const char* const kDefaultWordFileIv;

// The data loaded once at start-up on the UI thread and only read afterwards, from any thread:
// the installation's identity and the two word libraries.
class DataMgr {
 public:
  static DataMgr& Instance();

  explicit DataMgr(DataMgrSources sources = {});
  DataMgr(const DataMgr&) = delete;
  DataMgr& operator=(const DataMgr&) = delete;

  void InitApplicationData();
  std::shared_ptr<ApplicationData> GetApplicationData() const { return _applicationData; }
  std::string GetChannel() const;

  void LoadPolyphonicLibrary();
  // Replaces `readings` with the character's readings ("le4,yue4") when it has several.
  void GetPolyphonicReadings(char16_t character, std::wstring& readings) const;

  void LoadSensitiveLibrary();
  // Marks the stretches of the text covered by sensitive words; positions and lengths count
  // UTF-16 code units. Always true.
  bool FindSensitiveWords(const std::wstring& text, std::map<int32_t, int32_t>& stretches) const;
  const std::vector<std::wstring>& GetSensitiveWords() const { return _sensitiveWords; }

  // The service catalogues with their recently used groups; UI thread only.
  CatalogueStore& GetCatalogueStore() { return _catalogues; }

 private:
  std::string ReadDeviceId();
  std::string ReadInvitationCode();
  std::wstring DataDir() const;

  std::shared_ptr<ApplicationData> _applicationData;
  std::map<char16_t, std::wstring> _polyphonicMap;
  std::vector<std::wstring> _sensitiveWords;
  // The same words as UTF-16, the form the positions are counted in.
  std::vector<std::u16string> _sensitiveWords16;
  DataMgrSources _sources;
  CatalogueStore _catalogues;
};
