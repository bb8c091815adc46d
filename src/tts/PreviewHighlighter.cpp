/*
 * Turns a playback position into marked-up preview text with the current sentence coloured. Reset
 * parses the sentences and fixes their ranges in the text; Start then gives the first view, and
 * Update gives a new one when the position moves to another sentence or into a gap. The sentence
 * and range lists share one index, so they must be rebuilt together.
 */
#include "tts/PreviewHighlighter.h"

#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "duilib/UIRichText.h"

#include <json/value.h>

namespace {

std::wstring Escaped(const std::wstring& text) { return DuiLib::EscapeRichText(text, false); }

}  // namespace

void PreviewHighlighter::Clear() {
  _text.clear();
  _lineFeeds.clear();
  _sentences.clear();
  _ranges.clear();
  // No position gives -2, so the next Update differs from it and produces a view.
  _current = -2;
}

void PreviewHighlighter::Reset(const std::wstring& previewText, const std::string& sentencesJson) {
  Clear();
  _text = previewText;
  for (std::size_t i = 0; i < _text.size(); ++i) {
    if (_text[i] == L'\n') _lineFeeds.push_back(i);
  }
  Json::Value array;
  if (ParseJson(sentencesJson, array) && array.isArray()) {
    for (const Json::Value& item : array) {
      auto sentence = std::make_shared<TextTryListenTimestamp>();
      if (item.isObject()) {
        sentence->beginTime = JsonGetInt(item, "begin_time", 0);
        sentence->endTime = JsonGetInt(item, "end_time", 0);
        sentence->text = Utf8ToWide(JsonGetString(item, "text", ""));
      }
      // An entry that is not an object still takes a place, with empty text and zero times, so
      // indexes follow the array.
      _sentences.push_back(std::move(sentence));
    }
  }
  LocateSentences();
}

void PreviewHighlighter::LocateSentences() {
  // The search runs over the text without its line feeds, as the service's sentences have none;
  // `origin` maps each of its characters back to the preview text.
  std::wstring flat;
  std::vector<std::size_t> origin;
  for (std::size_t i = 0; i < _text.size(); ++i) {
    if (_text[i] == L'\n') continue;
    flat += _text[i];
    origin.push_back(i);
  }
  std::size_t offset = 0;
  _ranges.assign(_sentences.size(), Range{});
  for (std::size_t s = 0; s < _sentences.size(); ++s) {
    const std::wstring& needle = _sentences[s]->text;
    if (needle.empty()) continue;
    const std::size_t u = flat.find(needle, offset);
    if (u == std::wstring::npos) continue;
    _ranges[s].found = true;
    _ranges[s].start = origin[u];
    // Maps the last matched character and adds one, which stays in bounds at the end of the text
    // and leaves out a line feed after the sentence. In "ab\ncd" the sentence "bcd" matches at 1
    // in "abcd" and covers 1 to 5.
    _ranges[s].end = origin[u + needle.size() - 1] + 1;
    offset = u + needle.size();
  }
}

bool PreviewHighlighter::SentenceRange(std::size_t index, std::size_t& start,
                                       std::size_t& end) const {
  if (index >= _ranges.size() || !_ranges[index].found) return false;
  start = _ranges[index].start;
  end = _ranges[index].end;
  return true;
}

int PreviewHighlighter::SentenceAt(int positionMs) const {
  for (std::size_t i = 0; i < _sentences.size(); ++i) {
    // Both ends count, and the first match wins: with 0 to 1000 and 1000 to 2000, position 1000
    // gives sentence 0.
    if (_sentences[i]->beginTime <= positionMs && _sentences[i]->endTime >= positionMs) {
      return static_cast<int>(i);
    }
  }
  if (!_sentences.empty() && positionMs > _sentences.back()->endTime) {
    return static_cast<int>(_sentences.size()) - 1;
  }
  return -1;
}

std::wstring PreviewHighlighter::ViewFor(int index) const {
  if (_sentences.empty()) return L"{f 1}{c #007aff}" + Escaped(_text) + L"{/c}{/f}";
  // The negative index is tested first because it must not reach _ranges. A sentence that was not
  // located leaves the whole text grey.
  if (index < 0 || !_ranges[index].found) return L"{f 1}{c #5f5f5f}" + Escaped(_text) + L"{/c}{/f}";
  const Range& range = _ranges[index];
  std::wstring view = L"{f 1}";
  if (range.start == 0) {
    view += L"{c 007aff}" + Escaped(_text.substr(0, range.end));
  } else {
    // Ranges count characters of the raw text, so each piece is cut first and escaped afterwards;
    // escaping first could shift the offsets.
    view += L"{c #5f5f5f}" + Escaped(_text.substr(0, range.start)) + L"{/c}{c 007aff}" +
            Escaped(_text.substr(range.start, range.end - range.start));
  }
  if (range.end != _text.size()) view += L"{/c}{c 5f5f5f}" + Escaped(_text.substr(range.end));
  view += L"{/c}{/f}";
  return view;
}

bool PreviewHighlighter::Update(int positionMs, std::wstring& viewText) {
  const int index = SentenceAt(positionMs);
  if (index == _current) return false;
  _current = index;
  viewText = ViewFor(index);
  return true;
}

std::wstring PreviewHighlighter::Start() {
  // Forgetting the last index makes a replay get its view even if the same sentence is still
  // current.
  _current = -2;
  std::wstring view;
  Update(0, view);
  return view;
}
