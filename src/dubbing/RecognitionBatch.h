#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One sentence of a recognition result, in ms from the start of its clip or of the video.
struct SentenceLine {
  std::wstring text;
  int begin = 0;
  int end = 0;
};

// Removes one trailing punctuation mark of the recogniser's (UTF-8 text).
void TrimTrailingPunctuation(std::string& text);

// The lines of a sentences text (a JSON array of {"text","begin_time","end_time"}), each text
// trimmed; anything else gives no lines.
std::vector<SentenceLine> ParseSentenceLines(const std::string& sentencesText);

// The subtitle recognition of a batch of clips (or of the video): at most ten tasks run, the
// rest wait and start one per result. Ids are clip ids or the video's file id.
class RecognitionBatch {
 public:
  static constexpr std::size_t kMaxRunning = 10;
  enum Admission { kAlreadyRecognised, kStartNow, kWaiting };

  void Reset();
  // A clip of the batch; kStartNow means the caller starts its task now.
  Admission Add(const std::string& id, bool hasSentences);
  // The result of a running id. Returns the waiting id to start next (empty for none); waiting
  // ids whose clip is gone (exists says false) count as failed on the way.
  std::string OnResult(const std::string& id, bool success,
                       const std::function<bool(const std::string&)>& exists);
  // Takes an id whose task could not be started out as failed. Returns the waiting id to start
  // in its place (empty for none), as a result would; waiting ids whose clip is gone count as
  // failed on the way.
  std::string MarkFailed(const std::string& id,
                         const std::function<bool(const std::string&)>& exists = {});

  bool Contains(const std::string& id) const;
  bool IsRunning(const std::string& id) const;
  bool Empty() const { return _recognizeIds.empty(); }
  bool IsDone() const { return Done() == _recognizeIds.size(); }
  std::size_t Total() const { return _recognizeIds.size(); }
  std::size_t Done() const { return _succeededIds.size() + _failedIds.size(); }
  const std::vector<std::string>& Running() const { return _runningIds; }
  const std::vector<std::string>& Waiting() const { return _waitingIds; }
  const std::vector<std::string>& Succeeded() const { return _succeededIds; }
  const std::vector<std::string>& Failed() const { return _failedIds; }

  // While it runs: "正在识别配音字幕(n/total)"; at its end the outcome.
  std::wstring ProgressText(bool isVideo) const;

 private:
  // The next waiting id while fewer than kMaxRunning run, moved to the running ones.
  std::string StartNextWaiting(const std::function<bool(const std::string&)>& exists);

  std::vector<std::string> _recognizeIds;
  std::vector<std::string> _waitingIds;
  std::vector<std::string> _runningIds;
  std::vector<std::string> _succeededIds;
  std::vector<std::string> _failedIds;
};
