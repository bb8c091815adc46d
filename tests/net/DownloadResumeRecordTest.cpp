/*
 * Checks the small record that lets an interrupted download go on later: which validator of a
 * reply is worth keeping, and how it is stored in a ".validator" file beside the temporary file.
 * An empty string means "no usable validator" throughout, both when picking and when reading.
 */
#include "net/DownloadResumeRecord.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempFolder.h"

namespace {

// A weak tag (W/ in front) does not promise identical bytes, so the date is taken instead, and
// without a date nothing is.
TEST(DownloadResumeRecord, OnlyAStrongValidatorOrADateCanAskForTheRest) {
  const struct {
    const char* etag;
    const char* lastModified;
    const char* validator;
  } cases[] = {
      {"\"abc\"", "Mon, 14 Dec 2026 08:00:00 GMT", "\"abc\""},
      {"W/\"abc\"", "Mon, 14 Dec 2026 08:00:00 GMT", "Mon, 14 Dec 2026 08:00:00 GMT"},
      {"W/\"abc\"", "", ""},
      {"", "Mon, 14 Dec 2026 08:00:00 GMT", "Mon, 14 Dec 2026 08:00:00 GMT"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PickResumeValidator(c.etag, c.lastModified), c.validator) << c.etag;
  }
}

TEST(DownloadResumeRecord, RecordRoundTripsAndRefusesWhatNoServerSends) {
  testing_support::TempFolder folder;
  const std::string temp = folder.Utf8("file.bin_tmp");
  EXPECT_EQ(ReadResumeRecord(temp), "");
  ASSERT_TRUE(WriteResumeRecord(temp, "\"v1\""));
  EXPECT_EQ(ReadResumeRecord(temp), "\"v1\"");
  ASSERT_TRUE(WriteResumeRecord(temp, "\"v2-longer\""));
  EXPECT_EQ(ReadResumeRecord(temp), "\"v2-longer\"") << "a shorter old record must not linger";

  EXPECT_FALSE(WriteResumeRecord(temp, ""));
  // At 5000 characters the value is over the accepted length, and the earlier "v2-longer" record
  // must go as well.
  EXPECT_FALSE(WriteResumeRecord(temp, std::string(5000, 'e')));
  EXPECT_EQ(ReadResumeRecord(temp), "") << "a refused record leaves none behind";

  // A record grown past any validator (a damaged file) matches nothing.
  testing_support::WriteBytes(temp + ".validator", std::string(5000, 'e'));
  EXPECT_EQ(ReadResumeRecord(temp), "");
  RemoveResumeRecord(temp);
  EXPECT_FALSE(std::filesystem::exists(temp + ".validator"));
}

}  // namespace
