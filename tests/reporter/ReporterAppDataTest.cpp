/*
 * Checks the reporter's identity data and the statistics record made from it. The device id lives
 * in a file named "id" in the given folder, so building the data again there must give the same
 * id.
 */
#include "reporter/ReporterAppData.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/TempFolder.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;

TEST(ReporterAppDataTest, TheDeviceIdIsMadeOnceAndKept) {
  TempFolder folder;
  const auto first = BuildReporterAppData(folder.wstr(), "qvdx");
  EXPECT_TRUE(std::regex_match(first->deviceId, std::regex(R"(\{[0-9A-F-]{36}\})")))
      << first->deviceId;
  EXPECT_EQ(ReadBytes(folder.path() / "id"), first->deviceId);
  EXPECT_EQ(BuildReporterAppData(folder.wstr(), "qvdx")->deviceId, first->deviceId);

  // An empty file counts as no id: a new one is made and written back.
  folder.Write("id", "");
  const auto renewed = BuildReporterAppData(folder.wstr(), "qvdx");
  EXPECT_NE(renewed->deviceId, first->deviceId);
  EXPECT_EQ(ReadBytes(folder.path() / "id"), renewed->deviceId);

  // An id already on file is taken as it stands, even if it lacks the braced form of a generated
  // one.
  folder.Write("id", "client-made-id");
  EXPECT_EQ(BuildReporterAppData(folder.wstr(), "qvdx")->deviceId, "client-made-id");
  // With no folder to keep it in, an id is still produced.
  EXPECT_FALSE(BuildReporterAppData(L"", "qvdx")->deviceId.empty());
}

TEST(ReporterAppDataTest, IdentityAndItsStatisticsRecord) {
  TempFolder folder;
  folder.Write("id", "dev-1");
  const auto data = BuildReporterAppData(folder.wstr(), "");
  // An empty channel argument falls back to "Qv".
  EXPECT_EQ(data->channel, "Qv");
  EXPECT_EQ(data->productName, "Bravek");
  EXPECT_EQ(data->clientId, "QvAudio1.0");
  EXPECT_FALSE(data->version.empty());
  EXPECT_FALSE(data->is64BitOnWow);
  data->subChannel = "web01";
  data->osName = "Debian";
  const DataPostAppInfo info = MakeReporterPostAppInfo(*data);
  EXPECT_EQ(info.device_number, "dev-1");
  EXPECT_EQ(info.uid, "");
  EXPECT_EQ(info.version, data->version);
  // The record's product comes from the channel, not from productName, and its channel comes from
  // subChannel.
  EXPECT_EQ(info.product, "Qv");
  EXPECT_EQ(info.channel, "web01");
  EXPECT_EQ(info.ua, "Debian");
}

}  // namespace
