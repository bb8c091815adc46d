#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One sentence of a preview: where the audio speaks it and what it says.
struct TextTryListenTimestamp {
  int beginTime = 0;  // ms
  int endTime = 0;    // ms
  std::wstring text;
};

// The preview text view of the editors: the preview text with the sentence being spoken in
// blue and the rest in grey, as display markup with the user's text escaped.
//
// Each sentence's place in the text is found once, in order, when the preview starts (every
// search starts after the previous sentence's end, so repeated sentences are told apart and a
// missed one cannot push the later ones out of reach). A position between two sentences (or
// before the first) highlights none; a position after the last keeps the last highlighted.
class PreviewHighlighter {
 public:
  // `sentencesJson` is the result's "sentencestext": an array of objects with "begin_time",
  // "end_time" and "text"; anything else gives no sentences (the whole text in blue).
  void Reset(const std::wstring& previewText, const std::string& sentencesJson);
  void Clear();

  // The view text for the position, and whether it differs from the one shown before.
  bool Update(int positionMs, std::wstring& viewText);
  // The view at the start of playback.
  std::wstring Start();

  bool HasSentences() const { return !_sentences.empty(); }
  const std::vector<std::shared_ptr<TextTryListenTimestamp>>& Sentences() const {
    return _sentences;
  }
  int CurrentSentence() const { return _current; }
  const std::wstring& PreviewText() const { return _text; }
  // The [start, end) range of the preview text a sentence covers; false when not found.
  bool SentenceRange(std::size_t index, std::size_t& start, std::size_t& end) const;

 private:
  struct Range {
    bool found = false;
    std::size_t start = 0;
    std::size_t end = 0;
  };
  int SentenceAt(int positionMs) const;
  std::wstring ViewFor(int index) const;
  void LocateSentences();

  std::wstring _text;
  std::vector<std::size_t> _lineFeeds;
  std::vector<std::shared_ptr<TextTryListenTimestamp>> _sentences;
  std::vector<Range> _ranges;
  // -2 before the first update, -1 in a gap, else the highlighted sentence.
  int _current = -2;
};
