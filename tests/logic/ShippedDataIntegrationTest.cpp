/*
 * Loads the word libraries shipped with the build through DataMgr and compares known entries, so a
 * data file that stops matching the reader or the built-in cipher pair fails here. Each test
 * builds its own DataMgr from ShippedSources, loads one library and then queries it.
 */
#include "logic/DataMgr.h"

#include <gtest/gtest.h>

#include "platform/Unicode.h"

namespace {

// The files the build copies into the program's "data" folder, read with the built-in cipher
// pair as a fresh installation reads them.
DataMgrSources ShippedSources() {
  DataMgrSources sources;
  sources.dataDir = platform::Utf8ToWideString(QV_BUILD_DATA_DIR);
  sources.wordFileKey = [] { return std::string(kDefaultWordFileKey); };
  sources.wordFileIv = [] { return std::string(kDefaultWordFileIv); };
  return sources;
}

TEST(ShippedData, PolyphonicLibraryGivesReadings) {
  DataMgr data(ShippedSources());
  data.LoadPolyphonicLibrary();
  const struct {
    char16_t character;
    const wchar_t* readings;
  } cases[] = {
      {u'\u4E50', L"le4,yue4"}, {u'\u884C', L"xing2,hang2"}, {u'\u957F', L"chang2,zhang3"}};
  for (const auto& c : cases) {
    std::wstring readings;
    data.GetPolyphonicReadings(c.character, readings);
    EXPECT_EQ(readings, c.readings);
  }
}

TEST(ShippedData, SensitiveLibraryDecryptsWithTheBuiltInPair) {
  DataMgr data(ShippedSources());
  data.LoadSensitiveLibrary();
  const auto& words = data.GetSensitiveWords();
  ASSERT_GE(words.size(), 5u);
  for (const auto& word : words) EXPECT_FALSE(word.empty());
  std::map<int32_t, int32_t> stretches;
  data.FindSensitiveWords(L"\u672C\u54C1\u724C\u662F\u56FD\u5BB6\u7EA7\u4EA7\u54C1", stretches);
  // The map goes from start position to length: counting from 0, the match begins at character 4
  // and covers characters 4, 5 and 6.
  EXPECT_EQ(stretches, (std::map<int32_t, int32_t>{{4, 3}}));
}

}  // namespace
