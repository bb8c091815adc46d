#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// The recogniser's sentences as the files the pages export: plain text or SRT, UTF-8 without a
// byte-order mark, lines ended by CR LF.

// "HH:MM:SS,mmm"; hours above 99 take more digits, negative times count as 0.
std::string FormatSrtTime(int64_t milliseconds);

struct RecognitionDocument {
  // Sentences in the order they are spoken: by begin time, sentences with equal times in the
  // order the service gave them. Elements that are not objects are left out.
  Json::Value sentences = Json::Value(Json::arrayValue);
  std::string text;       // the file's content
  int64_t wordCount = 0;  // UTF-16 code units of every sentence text
};

// Builds the document of one reply's "sentences" array: outputFormat 3 gives SRT, anything else
// plain text (each sentence's text and CR LF). An SRT block is the number, the time line, the
// text and an empty line; a sentence without text gets no block (an empty text line would end
// its block early), and an end before the begin is taken as the begin.
RecognitionDocument BuildRecognitionDocument(const Json::Value& sentences, int outputFormat);
