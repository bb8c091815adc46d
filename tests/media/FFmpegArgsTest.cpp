/*
 * Checks that texts and paths are fit for an FFmpeg command line and that arguments join into a
 * readable log line, comparing exact results for fixed inputs.
 */
#include "media/FFmpegArgs.h"

#include "platform/Unicode.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// FFmpeg unescapes a filter value twice, so a colon needs two backslashes, a comma one, a quote
// three and a backslash itself four.
TEST(FFmpegArgs, FilterValuesAreEscapedForBothParserLevels) {
  const struct {
    const wchar_t* text;
    const wchar_t* escaped;
  } cases[] = {
      {L"plain.ass", L"plain.ass"},
      {L"a:b,hflip", L"a\\\\:b\\,hflip"},
      {L"it's", L"it\\\\\\'s"},
      {L"[in];[out]", L"\\[in\\]\\;\\[out\\]"},
      {L"c:\\x", L"c\\\\:\\\\\\\\x"},
      // The example of FFmpeg's own filter documentation.
      {L"this is a 'string': may contain one, or more, special characters",
       L"this is a \\\\\\'string\\\\\\'\\\\: may contain one\\, or more\\, special characters"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeFilterValue(c.text), c.escaped) << c.text;
}

TEST(FFmpegArgs, RelativePathsCannotPassForOptionsOrProtocols) {
  EXPECT_EQ(FFmpegPathArg(L"/a/-y.mp4"), L"/a/-y.mp4");
  // Relative names are made absolute from the current folder, so neither a leading dash nor
  // "http:" starts the argument.
  const std::wstring here = platform::Utf8ToWideString(std::filesystem::current_path().string());
  EXPECT_EQ(FFmpegPathArg(L"-y.mp4"), here + L"/-y.mp4");
  EXPECT_EQ(FFmpegPathArg(L"http:x.mp4"), here + L"/http:x.mp4");
  EXPECT_EQ(FFmpegPathArg(L""), L"");
}

TEST(FFmpegArgs, LogLineQuotesArgumentsWithBlanksOrQuotes) {
  EXPECT_EQ(JoinArgsForLog({L"-i", L"/a b/c.mp4", L"-y", L"x\"y", L""}),
            L"-i \"/a b/c.mp4\" -y \"x\\\"y\" \"\"");
}

}  // namespace
