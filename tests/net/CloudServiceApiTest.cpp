/*
 * Checks the cloud services' time-out arithmetic, speech format choice and default hosts as pure
 * values, with no server or request.
 */
#include "net/CloudServiceApi.h"

#include <gtest/gtest.h>

#include <string>

#include "net/ServiceSettings.h"

namespace {

TEST(CloudServiceLimits, UploadTimeOutIsTenSecondsPerWholeMiB) {
  const struct {
    // The allowance grows by tenths of a MiB, rounded down: 104857 * 10 / 1048576 is still 0,
    // 104858 gives 1.
    uint64_t size;
    int seconds;
  } cases[] = {{0, 0},      {50 * 1024, 0},    {104857, 0},
               {104858, 1}, {3 * 1048576, 30}, {3 * 1048576 - 1, 29}};
  for (const auto& c : cases) EXPECT_EQ(UploadTimeoutSeconds(c.size), c.seconds) << c.size;
}

TEST(CloudServiceLimits, RecognitionTimeOutGrowsPastFifteenMinutes) {
  const struct {
    // 959 matches 900 because a begun minute adds nothing; 15 to 20 minutes adds 10 s, two per
    // minute.
    int duration;
    int seconds;
  } cases[] = {{0, 30}, {10, 30}, {899, 30}, {900, 32}, {959, 32}, {1200, 42}};
  for (const auto& c : cases) EXPECT_EQ(RecognizerTimeoutSeconds(c.duration), c.seconds);
}

TEST(CloudServiceLimits, OnlyLowerCaseWavSelectsPcm) {
  EXPECT_STREQ(SsmlOutputFormat("wav"), "riff-24khz-16bit-mono-pcm");
  for (const char* format : {"WAV", "mp3", "", "wav "}) {
    EXPECT_STREQ(SsmlOutputFormat(format), "audio-16khz-32kbitrate-mono-mp3") << format;
  }
}

TEST(CloudServiceLimits, EveryBuiltInHostIsHttps) {
  // An upload token, the user's files and the service's keys never travel in clear.
  for (const char* host : {kDefaultApiDomain, kDefaultStorageDomain, kDefaultOcrDomain,
                           kDefaultSpeechDomain, kDefaultSsmlDomain}) {
    // Searching back from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(host).rfind("https://", 0), 0u) << host;
  }
}

}  // namespace
