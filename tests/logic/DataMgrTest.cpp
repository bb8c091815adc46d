/*
 * Checks the data manager: the program's identity (device id, channel, version, invitation code),
 * the readings of characters with several pronunciations, and the encrypted list of sensitive
 * words. Most tests write files into a temporary folder, build a DataMgr from the fixture's
 * Sources, call one Init or Load method and look at the results, the files and the captured log.
 * Files and channel values have to be in place before that call, since it is the one that reads
 * them. Unusable input leaves a library empty and does not stop the program.
 */
#include "logic/DataMgr.h"

#include "base/Base64.h"
#include "base/StartupWrites.h"
#include "net/NetTestSupport.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace {

using net_test::LogCapture;
using testing_support::ReadBytes;
using testing_support::ScopedEnv;
using testing_support::TempFolder;

// The tests' own cipher pair; the shipped file uses another.
constexpr char kTestKey[] = "76E3AE8A6C53B2438F7123086D977930";
// The characters are used as the bytes themselves, not decoded as hex: 32 of them for an AES-256
// key and 16 for the block-sized IV.
constexpr char kTestIv[] = "D12808367B040A9F";

// Makes the cipher text a word file holds before Base64: AES-256 in CBC mode with OpenSSL's
// default padding. The key must have at least 32 bytes and the IV 16, because OpenSSL takes both
// as bare pointers and reads that many.
std::string Encrypt(const std::string& plain, const std::string& key, const std::string& iv) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  // Padding adds 1 to 16 bytes, so 32 spare bytes are enough.
  std::string out(plain.size() + 32, '\0');
  int len = 0;
  int tail = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(ctx.get(), bytes, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // Writes the padded last block after what the update gave. For a plain text of 4 bytes the
  // update yields 0 bytes and this call 16, so both lengths are needed for the final size.
  EVP_EncryptFinal_ex(ctx.get(), bytes + len, &tail);
  out.resize(static_cast<std::size_t>(len + tail));
  return out;
}

// "敏感" and "词语" in code page 936.
const std::string kMinGan = "\xC3\xF4\xB8\xD0";
const std::string kCiYu = "\xB4\xCA\xD3\xEF";

class DataMgrTest : public ::testing::Test {
 protected:
  // Every source the identity and library tests need, pointed at the temporary folder or at fixed
  // values, so the results do not depend on the machine. The data folder is given with a closing
  // slash, the other two without.
  DataMgrSources Sources() {
    DataMgrSources sources;
    sources.dataDir = _folder.Wide("data") + L"/";
    sources.applicationIdDir = _folder.Wide("ApplicationId");
    sources.appDataDir = _folder.wstr();
    // Captures the fixture and not the value, so a test can change _channel until the manager asks
    // for it. The manager must not outlive the fixture.
    sources.channel = [this] { return _channel; };
    sources.subChannel = [this] { return _subChannel; };
    sources.version = [] { return std::wstring(L"1.2.3.4"); };
    sources.osName = [] { return std::wstring(L"Debian GNU/Linux 12 (bookworm)"); };
    sources.wordFileKey = [] { return std::string(kTestKey); };
    sources.wordFileIv = [] { return std::string(kTestIv); };
    return sources;
  }
  // Writes the word file the way the loader expects it, encrypted and then Base64. Another key can
  // be passed to make a file the manager's own key does not open.
  void WriteWords(const std::string& plain, const std::string& key = kTestKey) {
    _folder.Write("data/sensitivelibrary.txt", Base64EncodeString(Encrypt(plain, key, kTestIv)));
  }
  std::string IdFile() const { return ReadBytes(_folder.path() / "ApplicationId" / "id"); }

  LogCapture _log;
  TempFolder _folder;
  std::wstring _channel = L"qvdx";
  std::wstring _subChannel = L"test";
};

// Looks only at the shape, 36 characters in groups of 8, 4, 4, 4 and 12; it does not check that
// the rest are hex digits.
bool LooksLikeGuid(const std::string& id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    // Fails both for a hyphen missing at its place and for one anywhere else.
    if (hyphen != (id[i] == '-')) return false;
  }
  return true;
}

TEST_F(DataMgrTest, FirstStartMakesADeviceIdTheNextStartReadsBack) {
  DataMgr first(Sources());
  first.InitApplicationData();
  const std::string id = first.GetApplicationData()->deviceId;
  EXPECT_TRUE(LooksLikeGuid(id)) << id;
  EXPECT_EQ(IdFile(), id);
  // A second manager on the same folder stands for the next start: it must take the id from the
  // file and not make another.
  DataMgr second(Sources());
  second.InitApplicationData();
  EXPECT_EQ(second.GetApplicationData()->deviceId, id);
}

// The client holds its start-up writes until the main window has drawn itself: the id is this
// run's at once and the file's once the write is let go.
TEST_F(DataMgrTest, AHeldDeviceIdWriteStoresTheIdTheRunUses) {
  // Has to come before InitApplicationData, which otherwise writes a new id to the file at once.
  HoldStartupWrites();
  DataMgr data(Sources());
  data.InitApplicationData();
  const std::string id = data.GetApplicationData()->deviceId;
  EXPECT_TRUE(LooksLikeGuid(id)) << id;
  EXPECT_FALSE(std::filesystem::exists(_folder.path() / "ApplicationId" / "id"));
  FlushStartupWrites();
  EXPECT_EQ(IdFile(), id);
}

// An accepted id need not be a GUID: "abc" will do, and a line end after it is cut off. A line
// break with more text behind it refuses the whole value, and a new id replaces the file.
TEST_F(DataMgrTest, DeviceIdFileTable) {
  struct Case {
    const char* name;
    std::string file;
    std::string id;  // empty: a new one is made and written
  } cases[] = {
      {"as written", "0F6C4A2B-9D1E-4C3B-8A7F-112233445566",
       "0F6C4A2B-9D1E-4C3B-8A7F-112233445566"},
      {"line end from an editor", "0F6C4A2B-9D1E-4C3B-8A7F-112233445566\r\n",
       "0F6C4A2B-9D1E-4C3B-8A7F-112233445566"},
      {"short hex id", "abc\n", "abc"},
      {"empty", "", ""},
      {"header injection", "abc\r\nX-Evil: 1", ""},
      {"garbage", "\xFF\xFE\x00zz", ""},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because a refused id makes the manager overwrite the file.
    _folder.Write("ApplicationId/id", c.file);
    DataMgr data(Sources());
    data.InitApplicationData();
    const std::string id = data.GetApplicationData()->deviceId;
    if (c.id.empty()) {
      EXPECT_TRUE(LooksLikeGuid(id)) << c.name << ": " << id;
      EXPECT_EQ(IdFile(), id) << c.name;
    } else {
      EXPECT_EQ(id, c.id) << c.name;
      // The file is compared with its line end still there: an accepted id is cleaned in memory
      // only and not written back.
      EXPECT_EQ(IdFile(), c.file) << c.name;
    }
  }
}

TEST_F(DataMgrTest, IdentityFields) {
  // The key's spelling is the one the manager looks for, so it has to stay as it is. The code is
  // longer than the manager keeps: of 300 characters 254 remain.
  _folder.Write("config.ini", "[param]\r\ninvatationcode=" + std::string(300, 'x') + "\r\n");
  DataMgr data(Sources());
  // Before InitApplicationData there is no data object, so callers get null, while GetChannel
  // gives an empty string.
  EXPECT_EQ(data.GetApplicationData(), nullptr);
  EXPECT_EQ(data.GetChannel(), "");
  data.InitApplicationData();
  const auto app = data.GetApplicationData();
  EXPECT_EQ(app->clientId, "QvAudio1.0");
  EXPECT_EQ(app->product, "QvAudio");
  EXPECT_EQ(app->version, "1.2.3.4");
  EXPECT_EQ(app->channel, "qvdx");
  EXPECT_EQ(data.GetChannel(), "qvdx");
  EXPECT_EQ(app->subChannel, "test");
  EXPECT_EQ(app->osName, "Debian GNU/Linux 12 (bookworm)");
  EXPECT_TRUE(app->is64BitOs);
  EXPECT_EQ(app->invitationCode, std::string(254, 'x'));
  EXPECT_EQ(_log.Count(L"applicationData version:1.2.3.4 channel:qvdx subchannel:test "
                       L"os:Debian GNU/Linux 12 (bookworm)"),
            1);
}

TEST_F(DataMgrTest, EmptyChannelFallsBackAndSubChannelFollowsIt) {
  _channel.clear();
  _subChannel.clear();
  DataMgr data(Sources());
  data.InitApplicationData();
  EXPECT_EQ(data.GetApplicationData()->channel, "qvdx");
  // The sub-channel takes the channel's value after the fallback, so it is not left empty when
  // both sources are.
  EXPECT_EQ(data.GetApplicationData()->subChannel, "qvdx");
  EXPECT_TRUE(data.GetApplicationData()->invitationCode.empty());
  // The fallback equals the fixture's usual channel, so it is this log line that shows the
  // fallback was taken.
  EXPECT_EQ(_log.Count(L"_applicationData->channel empty"), 1);
}

TEST_F(DataMgrTest, PolyphonicReadingsFromTheDataFolder) {
  // Any encoding the text reader knows: here UTF-16LE with its mark.
  const std::string utf16 = std::string("\xFF\xFE", 2) +
                            platform::WideToUtf16LeBytes(L"4E50\u4E50(le4,yue4)\r\n4E00(yi1)\r\n");
  _folder.Write("data/PolyphonicLibrary.txt", utf16);
  DataMgr data(Sources());
  data.LoadPolyphonicLibrary();
  std::wstring readings = L"unchanged";
  data.GetPolyphonicReadings(u'\u4E00', readings);
  // The second line of the file has no character between its code and the bracket and gives no
  // entry. A lookup that finds nothing leaves the caller's string as it was.
  EXPECT_EQ(readings, L"unchanged");
  data.GetPolyphonicReadings(u'\u4E50', readings);
  EXPECT_EQ(readings, L"le4,yue4");
}

TEST_F(DataMgrTest, MissingDataFilesLeaveTheLibrariesEmpty) {
  DataMgr data(Sources());
  data.LoadPolyphonicLibrary();
  data.LoadSensitiveLibrary();
  std::wstring readings = L"x";
  data.GetPolyphonicReadings(u'\u4E50', readings);
  EXPECT_EQ(readings, L"x");
  EXPECT_TRUE(data.GetSensitiveWords().empty());
  std::map<int32_t, int32_t> stretches;
  // True does not mean a word was found: with no words loaded the search still succeeds, and the
  // empty map is the answer.
  EXPECT_TRUE(data.FindSensitiveWords(L"\u654F\u611F", stretches));
  EXPECT_TRUE(stretches.empty());
}

TEST_F(DataMgrTest, SensitiveWordsAreFoundInUtf16Positions) {
  WriteWords(kMinGan + "\r\n\r\n" + kCiYu);
  DataMgr data(Sources());
  data.LoadSensitiveLibrary();
  // The blank line stays in the list as an empty word, which must match nothing in the search
  // below.
  EXPECT_EQ(data.GetSensitiveWords(),
            (std::vector<std::wstring>{L"\u654F\u611F", L"", L"\u8BCD\u8BED"}));
  std::map<int32_t, int32_t> stretches;
  EXPECT_TRUE(
      data.FindSensitiveWords(L"\U0001F600\u654F\u611F\u8BCD\u8BED x \u654F\u611F", stretches));
  // Each entry is a start and a length in UTF-16 units. The emoji takes units 0 and 1, though it
  // is one wchar_t on Linux; the two words at 2 and 4 touch and merge into {2, 4}; the last word
  // starts at 9 after " x ".
  EXPECT_EQ(stretches, (std::map<int32_t, int32_t>{{2, 4}, {9, 2}}));
}

TEST_F(DataMgrTest, UnusableWordFilesAreRefusedWithALogLine) {
  struct Case {
    const char* name;
    std::function<void()> write;
    const wchar_t* logged;
  } cases[] = {
      {"wrong key", [this] { WriteWords(kMinGan, "00000000000000000000000000000000"); },
       L"wrong key or IV"},
      {"cut short",
       [this] {
         // The 10 bytes of plain text become one 16-byte block, which is 24 Base64 characters.
         // Without the last 6 fewer than 16 bytes remain, and CBC decryption needs whole blocks.
         const std::string whole =
             Base64EncodeString(Encrypt(kMinGan + "\r\n" + kCiYu, kTestKey, kTestIv));
         _folder.Write("data/sensitivelibrary.txt", whole.substr(0, whole.size() - 6));
       },
       L"cannot be decrypted"},
      {"not Base64 of anything", [this] { _folder.Write("data/sensitivelibrary.txt", "!!!!"); },
       L"cannot be decrypted"},
      {"empty file", [this] { _folder.Write("data/sensitivelibrary.txt", ""); }, L"not read"},
  };
  for (const Case& c : cases) {
    // A capture for each case, so the count of 1 covers this load alone and not the lines of the
    // cases before it.
    LogCapture log;
    c.write();
    DataMgr data(Sources());
    data.LoadSensitiveLibrary();
    EXPECT_TRUE(data.GetSensitiveWords().empty()) << c.name;
    EXPECT_EQ(log.Count(c.logged), 1) << c.name;
  }
}

// The cipher pair is a setting; without one the shipped pair is used.
TEST_F(DataMgrTest, WordFileCipherComesFromTheSettings) {
  // AES-256-CBC needs exactly these lengths, so a default pair of another size could not open any
  // word file.
  EXPECT_EQ(std::string(kDefaultWordFileKey).size(), 32u);
  EXPECT_EQ(std::string(kDefaultWordFileIv).size(), 16u);
  TempFolder home;
  // Set before the manager is made, so that the settings file is looked for under the temporary
  // home.
  ScopedEnv dataHome("XDG_DATA_HOME", home.str());
  home.Write(
      "qvdxVuzad/Config/QvAudioUrl.ini",
      std::string("[Param]\r\nword_file_key=") + kTestKey + "\r\nword_file_iv=" + kTestIv + "\r\n");
  WriteWords(kMinGan);
  // Starts from the default sources and not from Sources(), whose key and IV functions would
  // bypass the settings. The file is encrypted with the test pair, so reading the word back shows
  // the pair came from the settings file.
  DataMgrSources sources;
  sources.dataDir = _folder.Wide("data") + L"/";
  DataMgr data(sources);
  data.LoadSensitiveLibrary();
  EXPECT_EQ(data.GetSensitiveWords(), std::vector<std::wstring>{L"\u654F\u611F"});
}

}  // namespace
