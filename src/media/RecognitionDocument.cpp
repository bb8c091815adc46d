/*
 * Orders the usable sentences by begin time, then in one pass copies each into the document, adds
 * its length to the count and writes it as a plain line or an SRT block.
 */
#include "media/RecognitionDocument.h"

#include "base/JsonHelper.h"
#include "media/SsmlText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <vector>

std::string FormatSrtTime(int64_t milliseconds) {
  const int64_t ms = std::max<int64_t>(milliseconds, 0);
  // 3725042 ms is 3725 s: 1 hour, 2 minutes, 5 seconds and 42 ms left, so "01:02:05,042".
  const int64_t seconds = ms / 1000;
  const int64_t hours = seconds / 3600;
  const int64_t minutes = (seconds - hours * 3600) / 60;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ",%03" PRId64,
                hours, minutes, seconds % 60, ms % 1000);
  return buffer;
}

RecognitionDocument BuildRecognitionDocument(const Json::Value& sentences, int outputFormat) {
  RecognitionDocument document;
  // Pointers into the caller's array, so sorting moves no JSON values and leaves the input as it
  // was.
  std::vector<const Json::Value*> ordered;
  if (sentences.isArray()) {
    for (const Json::Value& sentence : sentences) {
      if (sentence.isObject()) ordered.push_back(&sentence);
    }
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const Json::Value* a, const Json::Value* b) {
    return JsonGetInt64(*a, "begin_time", 0) < JsonGetInt64(*b, "begin_time", 0);
  });
  int number = 0;
  for (const Json::Value* sentence : ordered) {
    document.sentences.append(*sentence);
    const std::string text = JsonGetString(*sentence, "text", "");
    document.wordCount += static_cast<int64_t>(Utf16LengthOfUtf8(text));
    if (outputFormat != 3) {
      document.text += text + "\r\n";
      continue;
    }
    // The sentence is already in `document.sentences` by now. `number` goes up only for blocks
    // that are written, so the SRT numbering has no gaps.
    if (text.empty()) continue;
    const int64_t begin = JsonGetInt64(*sentence, "begin_time", 0);
    const int64_t end = std::max(begin, JsonGetInt64(*sentence, "end_time", 0));
    document.text += std::to_string(++number) + "\r\n" + FormatSrtTime(begin) + " --> " +
                     FormatSrtTime(end) + "\r\n" + text + "\r\n\r\n";
  }
  return document;
}
