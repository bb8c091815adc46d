/*
 * Tracks a batch of recognition tasks and turns a recogniser's JSON into subtitle lines. Add puts
 * an id among the running, the waiting or the succeeded; a result or a failure moves it on, and
 * the freed place goes to the waiting ids in order of arrival. No task is started here: the caller
 * starts the ids that Add admits and those that OnResult and MarkFailed return.
 */
#include "dubbing/RecognitionBatch.h"

#include <json/value.h>

#include <algorithm>
#include <cstdint>

#include "base/Encoding.h"
#include "base/JsonHelper.h"

void TrimTrailingPunctuation(std::string& text) {
  static const std::u16string kMarks = u",.!?:;'\"\uFF0C\u3002\uFF01\uFF1F\uFF1A\uFF1B\u2019\u201C";
  if (text.empty()) return;
  // Widened first because a full-width mark takes three bytes in UTF-8 and could not be cut off as
  // one char.
  std::wstring wide = Utf8ToWide(text);
  if (wide.empty()) return;
  // Every mark lies in the BMP, so the last UTF-16 unit is the last character here.
  if (static_cast<uint32_t>(wide.back()) > 0xFFFF ||
      kMarks.find(static_cast<char16_t>(wide.back())) == std::u16string::npos)
    return;
  wide.pop_back();
  text = WideToUtf8(wide);
}

std::vector<SentenceLine> ParseSentenceLines(const std::string& sentencesText) {
  std::vector<SentenceLine> lines;
  Json::Value array;
  if (!ParseJson(sentencesText, array) || !array.isArray()) return lines;
  for (const Json::Value& item : array) {
    std::string text = JsonGetString(item, "text", "");
    TrimTrailingPunctuation(text);
    SentenceLine line;
    line.text = Utf8ToWide(text);
    line.begin = static_cast<int>(JsonGetInt64(item, "begin_time", 0));
    line.end = static_cast<int>(JsonGetInt64(item, "end_time", 0));
    // A sentence left with no text still gives a line, so the lines match the array's items one to
    // one.
    lines.push_back(std::move(line));
  }
  return lines;
}

void RecognitionBatch::Reset() {
  _recognizeIds.clear();
  _waitingIds.clear();
  _runningIds.clear();
  _succeededIds.clear();
  _failedIds.clear();
}

RecognitionBatch::Admission RecognitionBatch::Add(const std::string& id, bool hasSentences) {
  _recognizeIds.push_back(id);
  if (hasSentences) {
    _succeededIds.push_back(id);
    return kAlreadyRecognised;
  }
  if (_runningIds.size() >= kMaxRunning) {
    _waitingIds.push_back(id);
    return kWaiting;
  }
  _runningIds.push_back(id);
  return kStartNow;
}

std::string RecognitionBatch::OnResult(const std::string& id, bool success,
                                       const std::function<bool(const std::string&)>& exists) {
  auto running = std::find(_runningIds.begin(), _runningIds.end(), id);
  // A result of an id this batch does not run (a batch started again meanwhile) changes
  // nothing: counting it would end the new batch early.
  if (running == _runningIds.end()) return {};
  _runningIds.erase(running);
  (success ? _succeededIds : _failedIds).push_back(id);
  return StartNextWaiting(exists);
}

std::string RecognitionBatch::StartNextWaiting(
    const std::function<bool(const std::string&)>& exists) {
  // With A, B and C waiting and A's clip gone, A goes to the failed ids, B is moved to the running
  // ones and returned, and C waits on. Without an exists function no id is passed over.
  while (_runningIds.size() < kMaxRunning && !_waitingIds.empty()) {
    std::string next = _waitingIds.front();
    _waitingIds.erase(_waitingIds.begin());
    if (exists && !exists(next)) {
      _failedIds.push_back(next);
      continue;
    }
    // Counted as running before the caller has started it, so a start that fails must be told
    // through MarkFailed, or the place stays taken.
    _runningIds.push_back(next);
    return next;
  }
  return {};
}

std::string RecognitionBatch::MarkFailed(const std::string& id,
                                         const std::function<bool(const std::string&)>& exists) {
  for (auto* list : {&_runningIds, &_waitingIds}) {
    auto it = std::find(list->begin(), list->end(), id);
    if (it != list->end()) list->erase(it);
  }
  // An id listed twice would push Done() past Total(), and IsDone, which tests for equality, would
  // not come true.
  if (std::find(_failedIds.begin(), _failedIds.end(), id) == _failedIds.end())
    _failedIds.push_back(id);
  // The freed place goes to a waiting clip: with nothing running no result would ever start
  // one, and the batch would never end.
  return StartNextWaiting(exists);
}

bool RecognitionBatch::Contains(const std::string& id) const {
  return std::find(_recognizeIds.begin(), _recognizeIds.end(), id) != _recognizeIds.end();
}

bool RecognitionBatch::IsRunning(const std::string& id) const {
  return std::find(_runningIds.begin(), _runningIds.end(), id) != _runningIds.end();
}

// The number shown is the item in hand: with 3 of 12 done it reads 4/12. An empty batch counts as
// done and gives the success text.
std::wstring RecognitionBatch::ProgressText(bool isVideo) const {
  if (!IsDone())
    return L"正在识别配音字幕(" + std::to_wstring(Done() + 1) + L"/" + std::to_wstring(Total()) +
           L")";
  if (_failedIds.empty()) return isVideo ? L"原声字幕识别成功" : L"配音字幕识别成功";
  if (isVideo) return L"原声字幕识别失败";
  return L"配音字幕识别成功" + std::to_wstring(_succeededIds.size()) + L"个,失败" +
         std::to_wstring(_failedIds.size()) + L"个";
}
