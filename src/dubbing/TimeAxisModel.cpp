/*
 * Keeps the records of audio clips, mufflings and subtitles in maps keyed by id, and reports
 * structural changes to the sink by kind and id. An add or a removal finishes its own map change
 * before the sink is called, so a handler that reads the model sees the new state. A linked
 * subtitle names its clip and stores its offsets from the clip's begin, while the clip lists its
 * subtitles' ids. The setters for times, volume and sentences change the record without calling
 * the sink, so their caller has to refresh what depends on them.
 */
#include "dubbing/TimeAxisModel.h"

#include <algorithm>
#include <vector>

#include "base/CommonHelper.h"
#include "platform/Unicode.h"

TimeAxisModel::TimeAxisModel(ITimeAxisModelSink* sink, IdMaker makeId)
    : _sink(sink), _makeId(std::move(makeId)) {}

// Tries ids until one is unused in all three maps, so an id names one element across every kind.
// The loop has no limit: a supplied maker must sooner or later return an id not yet in use.
std::string TimeAxisModel::NewId() {
  for (;;) {
    std::string id = _makeId ? _makeId() : platform::WideToUtf8String(NewGuidStringW());
    if (!Contains(kAudioElement, id) && !Contains(kSubtitleElement, id) &&
        !Contains(kMufflingElement, id)) {
      return id;
    }
  }
}

namespace {

// Shared by add and update. It leaves _volume and _subtitleIds alone, so an updated clip keeps its
// volume, and the caller has to deal with the links itself.
void FillAudio(AudioElementData& rec, const std::wstring& filePath, const std::string& clipJson,
               const std::wstring& text, int begin, int end, int source, int channels,
               const std::string& sentencesText) {
  rec._text = text;
  rec._begin = begin;
  rec._end = end;
  rec._source = source;
  rec._filePath = filePath;
  rec._channels = channels;
  rec._clipJson = clipJson;
  rec._hasSentences = !sentencesText.empty();
  rec._sentencesText = sentencesText;
}

}  // namespace

std::string TimeAxisModel::AddAudioElement(const std::wstring& filePath,
                                           const std::string& clipJson, const std::wstring& text,
                                           int begin, int end, int source, int channels,
                                           const std::string& sentencesText) {
  // An empty id tells the caller that nothing was stored; the sink is not called either.
  if (text.empty()) return {};
  auto rec = std::make_shared<AudioElementData>();
  FillAudio(*rec, filePath, clipJson, text, begin, end, source, channels, sentencesText);
  const std::string id = NewId();
  _audio.emplace(id, std::move(rec));
  // The record must be in the map by now, because the view reads text and times back by id. A
  // handler may remove the element again, so the returned id does not prove that it still exists.
  if (_sink) _sink->OnModelAdded(kAudioElement, id);
  return id;
}

bool TimeAxisModel::UpdateAudioElement(const std::wstring& filePath,
                                       const std::string& sentencesText, const std::string& id,
                                       const std::wstring& text, int begin, int end, int source,
                                       int channels, const std::string& clipJson) {
  // The result is false just for a clip that does not exist. Empty arguments and an unchanged clip
  // count as nothing to do and give true. The strings come in another order than in
  // AddAudioElement, and swapping sentencesText with clipJson would still compile.
  if (id.empty() || text.empty()) return true;
  auto rec = GetAudioElement(id);
  if (!rec) return false;
  if (rec->_text == text && rec->_filePath == filePath) return true;
  // The subtitles were made from the old audio: left on the track they would be exported
  // beside the new clip's and still move and vanish with it.
  RemoveLinkedSubtitles(id);
  // The removals above call the sink, whose handler may have removed this clip. The shared pointer
  // would keep the record alive outside the map, so the map is asked again before it is filled.
  if (!GetAudioElement(id)) return false;
  FillAudio(*rec, filePath, clipJson, text, begin, end, source, channels, sentencesText);
  // RemoveLinkedSubtitles erases the subtitles but leaves the clip's list as it was; without this
  // it would name ids that are gone.
  rec->_subtitleIds.clear();
  if (_sink) _sink->OnModelUpdated(kAudioElement, id);
  return true;
}

std::string TimeAxisModel::AddSubtitleElement(const std::wstring& text, const std::string& audioId,
                                              int begin, int end) {
  if (text.empty()) return {};
  auto rec = std::make_shared<SubTitleElementData>();
  rec->_text = text;
  rec->_audioId = audioId;
  rec->_offsetBegin = begin;
  rec->_offsetEnd = end;
  rec->_begin = begin;
  rec->_end = end;
  const std::string id = NewId();
  // With a clip, begin and end are offsets from its begin: 200 and 1200 on a clip that begins at
  // 5000 give 5200 and 6200. Without one they are used as they stand.
  if (auto clip = GetAudioElement(audioId)) {
    rec->_begin = clip->_begin + begin;
    rec->_end = clip->_begin + end;
    clip->_subtitleIds.push_back(id);
  }
  _subtitles.emplace(id, std::move(rec));
  if (_sink) _sink->OnModelAdded(kSubtitleElement, id);
  return id;
}

std::string TimeAxisModel::AddMufflingElement(const std::wstring& text, int begin, int end) {
  if (text.empty()) return {};
  auto rec = std::make_shared<MufflingElementData>();
  rec->_text = text;
  rec->_begin = begin;
  rec->_end = end;
  const std::string id = NewId();
  _muffling.emplace(id, std::move(rec));
  if (_sink) _sink->OnModelAdded(kMufflingElement, id);
  return id;
}

namespace {

template <class Map>
typename Map::mapped_type Lookup(const Map& map, const std::string& id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

// A copy, since erasing an element, here or in a sink handler, would invalidate an iterator into
// the map.
template <class Map>
std::vector<std::string> Ids(const Map& map) {
  std::vector<std::string> ids;
  ids.reserve(map.size());
  for (const auto& [id, rec] : map) ids.push_back(id);
  return ids;
}

}  // namespace

std::shared_ptr<AudioElementData> TimeAxisModel::GetAudioElement(const std::string& id) const {
  return Lookup(_audio, id);
}

std::shared_ptr<SubTitleElementData> TimeAxisModel::GetSubtitleElement(
    const std::string& id) const {
  return Lookup(_subtitles, id);
}

std::shared_ptr<MufflingElementData> TimeAxisModel::GetMufflingElement(
    const std::string& id) const {
  return Lookup(_muffling, id);
}

bool TimeAxisModel::Contains(int kind, const std::string& id) const {
  return VisitMap(
      kind, [&](const auto& map) { return map.count(id) != 0; }, false);
}

size_t TimeAxisModel::Count(int kind) const {
  return VisitMap(
      kind, [](const auto& map) { return map.size(); }, size_t{0});
}

// Null outputs are skipped, and when the element is missing the outputs keep their old values. One
// lambda serves the three maps because their records share these field names.
bool TimeAxisModel::GetSpan(int kind, const std::string& id, std::wstring* text, int* begin,
                            int* end) const {
  return VisitMap(
      kind,
      [&](const auto& map) {
        auto rec = Lookup(map, id);
        if (!rec) return false;
        if (text) *text = rec->_text;
        if (begin) *begin = rec->_begin;
        if (end) *end = rec->_end;
        return true;
      },
      false);
}

bool TimeAxisModel::SetAudioSentences(const std::string& id, const std::string& sentencesText) {
  auto rec = GetAudioElement(id);
  if (!rec) return false;
  rec->_sentencesText = sentencesText;
  rec->_hasSentences = !sentencesText.empty();
  return true;
}

bool TimeAxisModel::SetAudioVolume(const std::string& id, int volume) {
  auto rec = GetAudioElement(id);
  if (!rec) return false;
  rec->_volume = volume;
  return true;
}

bool TimeAxisModel::SetSubtitleText(const std::string& id, const std::wstring& text) {
  auto rec = GetSubtitleElement(id);
  if (!rec) return false;
  rec->_text = text;
  if (_sink) _sink->OnModelUpdated(kSubtitleElement, id);
  return true;
}

// Writes the record and nothing else: the control is not moved, and a clip's subtitles stay put
// until MoveLinkedSubtitles runs.
bool TimeAxisModel::SetTimes(int kind, const std::string& id, int begin, int end) {
  return VisitMap(
      kind,
      [&](const auto& map) {
        auto rec = Lookup(map, id);
        if (!rec) return false;
        rec->_begin = begin;
        rec->_end = end;
        return true;
      },
      false);
}

bool TimeAxisModel::MoveLinkedSubtitles(const std::string& audioId) {
  auto clip = GetAudioElement(audioId);
  if (!clip || audioId.empty()) return false;
  bool moved = false;
  for (auto& [id, sub] : _subtitles) {
    if (sub->_audioId != audioId) continue;
    // Computed from the stored offset, not by adding a shift, so repeated calls do not add up:
    // offset 200 on a clip moved from 5000 to 8000 gives 8200.
    sub->_begin = sub->_offsetBegin + clip->_begin;
    sub->_end = sub->_offsetEnd + clip->_begin;
    moved = true;
  }
  return moved;
}

void TimeAxisModel::RemoveAudioElement(const std::string& id) {
  auto it = _audio.find(id);
  if (it == _audio.end()) return;
  _audio.erase(it);
  if (_sink) _sink->OnModelRemoved(kAudioElement, id);
  RemoveLinkedSubtitles(id);
}

// Searches by _audioId instead of the clip's own list, so it still works after RemoveAudioElement
// has erased the clip. An empty id is refused because it would match every subtitle stored without
// a clip.
void TimeAxisModel::RemoveLinkedSubtitles(const std::string& audioId) {
  if (audioId.empty()) return;
  for (const std::string& id : Ids(_subtitles)) {
    auto sub = GetSubtitleElement(id);
    if (!sub || sub->_audioId != audioId) continue;
    // Gone before the news goes out: the overlay redrawn on it reads the subtitles, and kept
    // showing this line until the next seek.
    _subtitles.erase(id);
    if (_sink) _sink->OnModelRemoved(kSubtitleElement, id);
  }
}

void TimeAxisModel::RemoveMufflingElement(const std::string& id) {
  if (_muffling.erase(id) == 0) return;
  if (_sink) _sink->OnModelRemoved(kMufflingElement, id);
}

void TimeAxisModel::RemoveSubtitleElement(const std::string& id) {
  auto sub = GetSubtitleElement(id);
  if (!sub) return;
  if (auto clip = GetAudioElement(sub->_audioId)) {
    auto& ids = clip->_subtitleIds;
    auto at = std::find(ids.begin(), ids.end(), id);
    if (at != ids.end()) ids.erase(at);
  }
  _subtitles.erase(id);
  if (_sink) _sink->OnModelRemoved(kSubtitleElement, id);
}

void TimeAxisModel::ClearAudioElements() {
  // Linked subtitles go one by one, each with its own news, while the clips are still in the map;
  // subtitles without a clip stay.
  for (const std::string& id : Ids(_audio)) RemoveLinkedSubtitles(id);
  _audio.clear();
  if (_sink) _sink->OnModelCleared(kAudioElement);
}

void TimeAxisModel::ClearMufflingElements() {
  _muffling.clear();
  if (_sink) _sink->OnModelCleared(kMufflingElement);
}

void TimeAxisModel::ClearSubtitleElements() {
  // The clips outlive their subtitles here, so their lists are emptied to leave no dead ids
  // behind.
  for (auto& [id, clip] : _audio) clip->_subtitleIds.clear();
  _subtitles.clear();
  if (_sink) _sink->OnModelCleared(kSubtitleElement);
}
