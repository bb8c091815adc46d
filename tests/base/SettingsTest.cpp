/*
 * Checks what the program keeps in small files: the JSON object and INI values behind ConfigMgr,
 * the advert counters, and the lookup of the ffmpeg program in a folder. Tests that touch files
 * work in a TempFolder of their own. Many expectations read the file itself, as bytes or through
 * the platform's profile calls, so a setter and getter that merely agree with each other are not
 * enough to pass. The advert tests build their times from local calendar fields, so that the
 * expected dates hold in whatever time zone they run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/AdvertCounters.h"
#include "base/ConfigMgr.h"
#include "base/FFmpegPlugin.h"
#include "base/StartupWrites.h"
#include "platform/IniFile.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

namespace {

// A missing or damaged file becomes a valid object at once, never the text "null", keeping
// what could still be read of it; a later write adds to it.
TEST(ConfigMgrTest, DamagedJsonIsReplacedByAnObjectWithWhatCouldBeRead) {
  // The exact layout a rewritten file has: three spaces of indent, a space on both sides of the
  // colon, a final line feed. The comparison is by bytes, so a change of the JSON writer's style
  // fails here too.
  const std::string kept = "{\n   \"ffmpeginstallpath\" : \"/old/plugin/\"\n}\n";
  struct Case {
    const char* name;
    std::string before;  // "(none)": no file
    std::string afterInit;
  };
  // A value is kept only if its closing quote was read: the file cut after "/old/pl" ends as "{}",
  // not with half a path. Valid objects keep their bytes, so "{}" stays without the line feed that
  // a repaired file gets. The garbage case gives its length, 10, because its first byte is a zero,
  // which would otherwise end the string at once.
  const Case cases[] = {
      {"no file", "(none)", "{}\n"},
      {"emptied", "", "{}\n"},
      {"an array", "[1, 2]", "{}\n"},
      {"not JSON", "{not json", "{}\n"},
      {"garbage", std::string("\0\xff\x13\"\x80 ::\"", 10), "{}\n"},
      {"cut after the value", "{\n   \"ffmpeginstallpath\" : \"/old/plugin/\"\n", kept},
      {"cut inside the value", "{\n   \"ffmpeginstallpath\" : \"/old/pl", "{}\n"},
      {"garbage around the member", "\x01\"x\"\"ffmpeginstallpath\":\"/old/plugin/\"\xfe{", kept},
      {"a valid object", "{}", "{}"},
      {"the member", "{\"ffmpeginstallpath\" : \"/x\"}", "{\"ffmpeginstallpath\" : \"/x\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path file = folder.path() / "QvAudioConfig.txt";
    if (c.before != "(none)") WriteBytes(file, c.before);
    ConfigMgr config;
    EXPECT_TRUE(config.Init(folder.wstr() + L"/"));
    EXPECT_EQ(ReadBytes(file), c.afterInit);
    // This parameter is read from the INI file, as ParamsAndRecentListsReadWithTheirBuffers shows,
    // so setting it must leave the JSON as Init left it.
    EXPECT_TRUE(config.SetParam(L"saveasconverttxtedit", L"/somewhere/"));
    EXPECT_EQ(ReadBytes(file), c.afterInit);
    // All cases end with the same text: a recovered "/old/plugin/" or a valid "/x" is replaced,
    // not joined by a second member, and the valid one-line object gets the writer's layout.
    EXPECT_TRUE(config.SetFFmpegInstallPath(L"/p/plugin/ffmpeg/"));
    EXPECT_EQ(ReadBytes(file), "{\n   \"ffmpeginstallpath\" : \"/p/plugin/ffmpeg/\"\n}\n");
  }
}

// The client holds its start-up writes until the main window has drawn itself; a held first
// write that comes after a later change keeps that change.
TEST(ConfigMgrTest, AHeldFirstWriteComesLaterAndKeepsWhatWasSetMeanwhile) {
  TempFolder folder;
  const fs::path file = folder.path() / "QvAudioConfig.txt";
  // The hold has to come before Init, which otherwise writes the missing file at once, as the "no
  // file" case above shows.
  HoldStartupWrites();
  ConfigMgr config;
  EXPECT_TRUE(config.Init(folder.wstr() + L"/"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(config.SetFFmpegInstallPath(L"/p/plugin/ffmpeg/"));
  // Init's held write runs only now, after the path was set. Had it kept the text from the time of
  // Init, the file would end as "{}" and the path would be lost.
  FlushStartupWrites();
  EXPECT_EQ(ReadBytes(file), "{\n   \"ffmpeginstallpath\" : \"/p/plugin/ffmpeg/\"\n}\n");
}

// A write that cannot reach the disk comes back as false from Save and from both setters, and the
// same object can write again once the obstacle is gone.
TEST(ConfigMgrTest, AFailedWriteIsReported) {
  TempFolder folder;
  // A folder where the file belongs can be neither read nor replaced.
  fs::create_directory(folder.path() / "QvAudioConfig.txt");
  // The INI path is blocked as well, because SetClosePer stores its value there and not in the
  // JSON file.
  fs::create_directory(folder.path() / "QvAudioIniConfig.ini");
  ConfigMgr config;
  config.Init(folder.wstr() + L"/");
  EXPECT_FALSE(config.Save());
  EXPECT_FALSE(config.SetFFmpegInstallPath(L"/p/plugin/ffmpeg/"));
  EXPECT_FALSE(config.SetClosePer(1));
  EXPECT_TRUE(fs::is_directory(folder.path() / "QvAudioConfig.txt"));

  // Only the JSON path is freed, and Init is not called again: the next write has to succeed with
  // the object as it is.
  fs::remove(folder.path() / "QvAudioConfig.txt");
  EXPECT_TRUE(config.SetFFmpegInstallPath(L"/p/plugin/ffmpeg/"));
  EXPECT_TRUE(config.Save());
}

TEST(ConfigMgrTest, ParamsAndRecentListsReadWithTheirBuffers) {
  TempFolder folder;
  ConfigMgr config;
  config.Init(folder.wstr() + L"/");
  const std::wstring ini = folder.wstr() + L"/QvAudioIniConfig.ini";
  EXPECT_EQ(config.GetClosePer(), 3) << "closeper defaults to 3";
  EXPECT_TRUE(config.SetClosePer(2));
  // The default passed here is 0, so a 2 can only have come from the file.
  EXPECT_EQ(platform::GetPrivateProfileInt(L"param", L"closeper", 0, ini), 2);
  EXPECT_EQ(config.GetClosePer(), 2);
  // A key with an empty value is not the same as a missing key, yet both have to give the default.
  ASSERT_TRUE(platform::WritePrivateProfileString(L"param", L"closeper", L"", ini));
  EXPECT_EQ(config.GetClosePer(), 3) << "an empty value is no choice";
  // A longer value is cut, not refused: of 3500 characters 2999 come back, what a buffer of 3000
  // holds beside its final zero.
  platform::WritePrivateProfileString(L"param", L"recentuseanchor", std::wstring(3500, L'7'), ini);
  EXPECT_EQ(config.GetRecentUseAnchor(), std::wstring(2999, L'7'));
  platform::WritePrivateProfileString(L"param", L"saveasconverttxtedit", std::wstring(300, L'd'),
                                      ini);
  // The same cut with a smaller limit: 300 characters are written and 259 read, one less than 260
  // for the final zero.
  EXPECT_EQ(config.GetParam(L"saveasconverttxtedit"), std::wstring(259, L'd'));
  EXPECT_EQ(config.GetRecentUseBgMusic(), L"");
}

// The total grows with each count, while today's count starts again on another local date. The
// counts belong to a file and to a section in it.
TEST(AdvertCountersTest, CountsPerDayAndPerFile) {
  TempFolder folder;
  const std::wstring adv3 = folder.wstr() + L"/client_adv3.ini";
  const std::wstring adv2 = folder.wstr() + L"/client_adv2.ini";
  // Noon, so that a day later is another local date in every time zone.
  std::tm noon{};
  // tm_year counts from 1900 and tm_mon from 0, so these fields mean 5 March 2026. The -1 in
  // tm_isdst leaves it to mktime to find out whether daylight saving time applies.
  noon.tm_year = 126;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const int64_t day1 = static_cast<int64_t>(std::mktime(&noon));
  const int64_t day2 = day1 + 24 * 3600;

  // Asked before anything was written: the missing file reads as 0.
  EXPECT_EQ(GetAdvertTodayPopCount(adv3, L"广告7", day1), 0);
  IncAdvertPopCount(adv3, L"广告7", day1);
  EXPECT_EQ(platform::GetPrivateProfileInt(L"广告7", L"totalpopcount", -1, adv3), 1);
  EXPECT_EQ(GetAdvertTodayPopCount(adv3, L"广告7", day1), 1);
  // A minute later is still the same date, so today's count goes from 1 to 2.
  IncAdvertPopCount(adv3, L"广告7", day1 + 60);
  EXPECT_EQ(GetAdvertTodayPopCount(adv3, L"广告7", day1), 2);
  // On the next date the total goes on from 2 to 3, while today's count starts again at 1 and the
  // stored time moves to day2.
  IncAdvertPopCount(adv3, L"广告7", day2);
  EXPECT_EQ(platform::GetPrivateProfileInt(L"广告7", L"totalpopcount", -1, adv3), 3);
  EXPECT_EQ(platform::GetPrivateProfileInt(L"广告7", L"todaypopcount", -1, adv3), 1);
  EXPECT_EQ(platform::GetPrivateProfileString(L"广告7", L"lastpopotime", L"", 259, adv3),
            std::to_wstring(day2));

  // The same section name in another file starts at 1 and leaves the 3 of the first file alone.
  IncAdvertPopCount(adv2, L"广告7", day2);
  EXPECT_EQ(platform::GetPrivateProfileInt(L"广告7", L"totalpopcount", -1, adv2), 1);
  EXPECT_EQ(platform::GetPrivateProfileInt(L"广告7", L"totalpopcount", -1, adv3), 3);
}

TEST(AdvertCountersTest, FormatDateUsesTheGivenFormat) {
  std::tm noon{};
  noon.tm_year = 126;
  noon.tm_mon = 2;
  noon.tm_mday = 5;
  noon.tm_hour = 12;
  noon.tm_isdst = -1;
  const int64_t time = static_cast<int64_t>(std::mktime(&noon));
  // An empty format falls back to year-month-day. A given one receives year, month and day as
  // integers, in that order.
  EXPECT_EQ(FormatDate(time, ""), "2026-03-05");
  EXPECT_EQ(FormatDate(time, "%04d/%02d/%02d"), "2026/03/05");
}

TEST(FFmpegPluginTest, TheProgramMustExistAndBeExecutable) {
  TempFolder folder;
  EXPECT_FALSE(IsFFmpegPlugInInstalledIn(L""));
  EXPECT_FALSE(IsFFmpegPlugInInstalledIn(folder.wstr()));
  WriteBytes(folder.path() / "ffmpeg", "#!/bin/sh\n");
  ::chmod((folder.path() / "ffmpeg").c_str(), 0644);
  // With mode 0644 the file is there but nobody may execute it, so it does not count as installed.
  EXPECT_FALSE(IsFFmpegPlugInInstalledIn(folder.wstr()));
  ::chmod((folder.path() / "ffmpeg").c_str(), 0755);
  // The folder as the settings give it (with its '/') or as a caller joins it (without).
  for (const std::wstring& named : {folder.wstr(), folder.wstr() + L"/"}) {
    EXPECT_TRUE(IsFFmpegPlugInInstalledIn(named));
    // Both spellings of the folder give one path, without a doubled '/'.
    EXPECT_EQ(FFmpegProgramIn(named), folder.wstr() + L"/ffmpeg");
  }
  // No folder gives no program; joining blindly would give "/ffmpeg", a path in the root folder.
  EXPECT_EQ(FFmpegProgramIn(L""), L"");
}

}  // namespace
