/*
 * Keeps the last successfully fetched catalogues in memory with a recently used list beside each,
 * saved as comma-joined ids in the settings file. A Set call swaps in the message's records,
 * builds the id index and appends a recent group made from the stored ids; records are then looked
 * up through the index, and groups by a plain search. An AddRecentUse call reorders that recent
 * group and hands the whole list to WriteRecent, which gathers changes in _pendingRecent until
 * FlushRecentUse writes them. Recent use is therefore recorded only once the catalogue has been
 * stored.
 */
#include "logic/CatalogueStore.h"

#include "base/AppPaths.h"
#include "base/CommonHelper.h"
#include "base/Logger.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"

#include <QCoreApplication>
#include <QObject>

#include <algorithm>
#include <functional>
#include <string_view>
#include <unordered_map>

namespace {

constexpr wchar_t kSection[] = L"param";
constexpr wchar_t kKeyAnchor[] = L"recentuseanchor";
constexpr wchar_t kKeyBgMusic[] = L"recentusebgmusic";
constexpr wchar_t kKeyAudioEffect[] = L"recentuseaudioeffect";
constexpr wchar_t kKeyTextTemplate[] = L"recentusetexttemplate";
// The buffer the stored lists are read with: 50 GUID-sized ids fit with room to spare.
constexpr std::size_t kRecentBufferChars = 3000;
constexpr std::size_t kRecentLimit = 50;
constexpr wchar_t kRecentTitle[] = L"最近使用";

template <class Record>
std::shared_ptr<Record> FindById(const std::vector<std::shared_ptr<Record>>& records,
                                 const std::string& id) {
  for (const auto& record : records) {
    if (record->id == id) return record;
  }
  return nullptr;
}

// A voice id may carry a "_" suffix: abc_2 names abc.
std::string_view VoiceKey(std::string_view id) { return id.substr(0, id.find('_')); }

CatalogueStore::IdIndex IndexById(const auto& records) {
  CatalogueStore::IdIndex index;
  index.at.reserve(records.size());
  index.first.resize(records.size());
  // emplace keeps the first record of an id, as FindById finds it.
  for (std::size_t i = 0; i < records.size(); ++i) {
    // first[i] says whether position i is the one the table gives for its id. FindAllById relies
    // on it to skip the table without returning a later duplicate.
    index.first[i] = index.at.emplace(records[i]->id, i).second;
  }
  return index;
}

template <class Record>
std::shared_ptr<Record> FindIndexed(const std::vector<std::shared_ptr<Record>>& records,
                                    const CatalogueStore::IdIndex& index, std::string_view id) {
  const auto at = index.at.find(id);
  return at == index.at.end() ? nullptr : records[at->second];
}

// The records of a group's ids in the ids' order; ids without a record are left out. A group's
// records mostly stand together and in order in the catalogue, so the record after the last
// one found is tried before the table: thousands of lookups walk the catalogue instead of
// jumping around the table.
template <class Record, class Key>
std::vector<std::shared_ptr<Record>> FindAllById(
    const std::vector<std::shared_ptr<Record>>& records, const CatalogueStore::IdIndex& index,
    const std::list<std::string>& ids, Key key) {
  std::vector<std::shared_ptr<Record>> found;
  found.reserve(ids.size());
  std::size_t next = 0;
  for (const std::string& id : ids) {
    const std::string_view wanted = key(id);
    // With records a, b, c, d and ids b, c, a: b comes from the table and sets next to 2, c
    // matches there and moves next to 3, a is not d and goes back to the table, leaving next at 1.
    if (next < records.size() && index.first[next] && records[next]->id == wanted) {
      found.push_back(records[next++]);
      continue;
    }
    const auto at = index.at.find(wanted);
    if (at == index.at.end()) continue;
    found.push_back(records[at->second]);
    next = at->second + 1;
  }
  return found;
}

std::string_view WholeId(std::string_view id) { return id; }

template <class Msg, class Lookup>
void Store(const std::shared_ptr<Msg>& msg,
           std::vector<std::shared_ptr<typename Msg::InfoType>>& infos,
           CatalogueStore::IdIndex& index,
           std::vector<std::shared_ptr<typename Msg::GroupType>>& groups,
           const std::vector<std::string>& storedRecent, Lookup found, const wchar_t* name) {
  if (!msg || !msg->isSuccess) {
    LOG_WARN(L"%ls not stored: the fetch failed (%d); the previous catalogue stays", name,
             msg ? msg->errorCode : -1);
    return;
  }
  // Must come before the loop below: found looks ids up in these same members, so stored ids are
  // judged against the new catalogue and not the previous one.
  infos = msg->infos;
  index = IndexById(infos);
  // A copy of the vector, so the recent group is added to the store's list and not to the posted
  // message.
  groups = msg->groups;
  auto recent = std::make_shared<typename Msg::GroupType>();
  recent->id = GetRecentUseGroupId();
  recent->title = kRecentTitle;
  std::size_t dropped = 0;
  for (const std::string& id : storedRecent) {
    if (found(id)) {
      GroupItemIds(*recent).push_back(id);
    } else {
      // A dropped id stays in the settings file until the next recorded use writes the shortened
      // list.
      ++dropped;
    }
  }
  if (dropped) LOG_INFO(L"%ls: %zu recently used id(s) no longer offered", name, dropped);
  groups.push_back(std::move(recent));
}

template <class Group>
void AddRecent(const std::shared_ptr<Group>& group, const std::string& id,
               const std::function<void(const std::list<std::string>&)>& write) {
  // No group exists before the first successful Store; the use is then not recorded, and the saved
  // list is not overwritten by a shorter one.
  if (!group) return;
  auto& ids = GroupItemIds(*group);
  // An id used before moves to the front: choosing c in [a, b, c] gives [c, a, b]. A new one in a
  // full list makes 51, and the last, least recently used, goes.
  const auto old = std::find(ids.begin(), ids.end(), id);
  if (old != ids.end()) ids.erase(old);
  ids.push_front(id);
  if (ids.size() > kRecentLimit) ids.pop_back();
  write(ids);
}

}  // namespace

const char* GetRecentUseGroupId() { return "{418E4257-7FE6-4893-8F67-107A838E71D0}"; }
const char* GetBgMusicFixedGroupIdA() { return "{B02CFA7D-5DED-4C37-A8B3-F644E86AB569}"; }
const char* GetBgMusicFixedGroupIdB() { return "{662DB1B9-931A-41C7-AFA6-2A2AAEF5A0B4}"; }

CatalogueStore::CatalogueStore(std::wstring settingsPath, RecentWriter writer)
    : _settingsPath(std::move(settingsPath)), _writer(std::move(writer)) {}

// Writes what a queued flush has not yet written; the queued call itself goes with _flushContext,
// so it cannot run on a destroyed store.
CatalogueStore::~CatalogueStore() { FlushRecentUse(); }

std::wstring CatalogueStore::SettingsPath() const {
  // Without a fixed path the folder is asked for on each call, which lets ReadRecent and
  // WriteRecent notice that it differs from _pendingPath.
  return _settingsPath.empty() ? GetConfigDir() + L"QvAudioIniConfig.ini" : _settingsPath;
}

std::vector<std::string> CatalogueStore::ReadRecent(const wchar_t* key) const {
  // A list still waiting to be written is newer than the file.
  const auto pending =
      _pendingPath == SettingsPath() ? _pendingRecent.find(key) : _pendingRecent.end();
  const std::wstring value = pending != _pendingRecent.end()
                                 ? pending->second
                                 : platform::GetPrivateProfileString(
                                       kSection, key, L"", kRecentBufferChars, SettingsPath());
  std::vector<std::string> ids;
  SplitStringA(platform::WideToUtf8String(value), ids, ",");
  return ids;
}

void CatalogueStore::WriteRecent(const wchar_t* key, const std::list<std::string>& ids) {
  std::wstring joined;
  for (const std::string& id : ids) {
    // ReadRecent splits on the comma, so an id must not contain one.
    if (!joined.empty()) joined += L',';
    joined += platform::Utf8ToWideString(id);
  }
  // A change for another settings file (the per-user folder moved) does not join the batch.
  const std::wstring path = SettingsPath();
  // Has to run before _pendingPath changes, because the flush writes to that path.
  if (!_pendingRecent.empty() && path != _pendingPath) FlushRecentUse();
  _pendingPath = path;
  // Replaces a waiting list of the same key; each list is complete, so only the newest matters.
  _pendingRecent[key] = std::move(joined);
  // Every write rewrites the whole settings file: the changes of one turn of the loop (a
  // choice, or a picker filling its lists) share one write per list.
  if (!QCoreApplication::instance()) {
    // Without an application object no event loop will deliver a queued call, so the write happens
    // at once.
    FlushRecentUse();
    return;
  }
  if (_flushQueued) return;
  if (!_flushContext) _flushContext = std::make_unique<QObject>();
  _flushQueued = true;
  QMetaObject::invokeMethod(
      _flushContext.get(), [this] { FlushRecentUse(); }, Qt::QueuedConnection);
}

void CatalogueStore::FlushRecentUse() {
  // Cleared before writing, so a later change queues its own flush. If this one ran directly while
  // a call was queued, that call finds nothing waiting and does nothing.
  _flushQueued = false;
  // Taken out first so that a writer leading back into WriteRecent fills a fresh map instead of
  // the one being walked. The clear() is needed because a moved-from map has no guaranteed
  // content.
  const std::map<std::wstring, std::wstring> pending = std::move(_pendingRecent);
  _pendingRecent.clear();
  for (const auto& [key, joined] : pending) {
    const bool written =
        _writer ? _writer(key, joined)
                : platform::WritePrivateProfileString(kSection, key, joined, _pendingPath);
    if (!written) {
      // A failed list is only logged, not queued again; the next recorded use writes the whole
      // list once more.
      LOG_ERROR(L"recently used list %ls not saved to %ls", key.c_str(), _pendingPath.c_str());
    }
  }
}

void CatalogueStore::SetAnchorList(const std::shared_ptr<GetAnchorInfoMsg>& msg) {
  // The stored ids are read before Store replaces anything. The check goes through GetAnchorInfo,
  // so a stored abc_2 survives as long as abc is offered.
  Store(
      msg, _anchorInfos, _anchorIndex, _anchorGroups, ReadRecent(kKeyAnchor),
      [this](const std::string& id) { return GetAnchorInfo(id) != nullptr; }, L"voice list");
}
void CatalogueStore::SetBgMusicList(const std::shared_ptr<GetBgMusicInfoMsg>& msg) {
  Store(
      msg, _bgMusicInfos, _bgMusicIndex, _bgMusicGroups, ReadRecent(kKeyBgMusic),
      [this](const std::string& id) { return GetBgMusicInfo(id) != nullptr; },
      L"background music list");
}
void CatalogueStore::SetAudioEffectList(const std::shared_ptr<GetAudioEffectInfoMsg>& msg) {
  Store(
      msg, _audioEffectInfos, _audioEffectIndex, _audioEffectGroups, ReadRecent(kKeyAudioEffect),
      [this](const std::string& id) { return GetAudioEffectInfo(id) != nullptr; },
      L"sound effect list");
}
void CatalogueStore::SetTextTemplateList(const std::shared_ptr<GetTextTemplateInfoMsg>& msg) {
  Store(
      msg, _textTemplateInfos, _textTemplateIndex, _textTemplateGroups,
      ReadRecent(kKeyTextTemplate),
      [this](const std::string& id) { return GetTextTemplateInfo(id) != nullptr; },
      L"text template list");
}

std::shared_ptr<AnchorInfo> CatalogueStore::GetAnchorInfo(const std::string& id) const {
  return FindIndexed(_anchorInfos, _anchorIndex, VoiceKey(id));
}
std::vector<std::shared_ptr<AnchorInfo>> CatalogueStore::GetAnchorInfos(
    const std::list<std::string>& ids) const {
  // Ids abc and abc_2 both give the record of abc, so a record may appear twice, and results
  // cannot be matched to ids by position.
  return FindAllById(_anchorInfos, _anchorIndex, ids, VoiceKey);
}
std::vector<std::shared_ptr<BgMusicInfo>> CatalogueStore::GetBgMusicInfos(
    const std::list<std::string>& ids) const {
  return FindAllById(_bgMusicInfos, _bgMusicIndex, ids, WholeId);
}
std::vector<std::shared_ptr<AudioEffectInfo>> CatalogueStore::GetAudioEffectInfos(
    const std::list<std::string>& ids) const {
  return FindAllById(_audioEffectInfos, _audioEffectIndex, ids, WholeId);
}
std::vector<std::shared_ptr<TextTemplateInfo>> CatalogueStore::GetTextTemplateInfos(
    const std::list<std::string>& ids) const {
  return FindAllById(_textTemplateInfos, _textTemplateIndex, ids, WholeId);
}
std::shared_ptr<AnchorGroup> CatalogueStore::GetAnchorGroup(const std::string& id) const {
  return FindById(_anchorGroups, id);
}
std::shared_ptr<AnchorStyleInfo> CatalogueStore::GetAnchorStyleInfo(
    const std::string& anchorId, const std::string& styleId) const {
  // The voice id is matched whole here, without cutting a suffix as GetAnchorInfo does.
  const auto anchor = FindIndexed(_anchorInfos, _anchorIndex, anchorId);
  return anchor ? FindById(anchor->styles, styleId) : nullptr;
}
std::string CatalogueStore::GetAnchorStyleEmotionCode(const std::string& anchorId,
                                                      const std::string& styleId) const {
  const auto style = GetAnchorStyleInfo(anchorId, styleId);
  // Empty for an unknown voice, an unknown style and a style without a code alike.
  return style ? style->emotionCode : std::string();
}
std::wstring CatalogueStore::GetAnchorStyleEmotion(const std::string& anchorId,
                                                   const std::string& styleId) const {
  const auto style = GetAnchorStyleInfo(anchorId, styleId);
  return style ? style->emotion : std::wstring();
}
std::shared_ptr<BgMusicInfo> CatalogueStore::GetBgMusicInfo(const std::string& id) const {
  return FindIndexed(_bgMusicInfos, _bgMusicIndex, id);
}
std::shared_ptr<BgMusicInfoGroup> CatalogueStore::GetBgMusicGroup(const std::string& id) const {
  return FindById(_bgMusicGroups, id);
}
std::shared_ptr<AudioEffectInfo> CatalogueStore::GetAudioEffectInfo(const std::string& id) const {
  return FindIndexed(_audioEffectInfos, _audioEffectIndex, id);
}
std::shared_ptr<AudioEffectInfoGroup> CatalogueStore::GetAudioEffectGroup(
    const std::string& id) const {
  return FindById(_audioEffectGroups, id);
}
std::shared_ptr<TextTemplateInfo> CatalogueStore::GetTextTemplateInfo(const std::string& id) const {
  return FindIndexed(_textTemplateInfos, _textTemplateIndex, id);
}
std::shared_ptr<TextTemplateGroup> CatalogueStore::GetTextTemplateGroup(
    const std::wstring& id) const {
  // Group ids are held as UTF-8, hence the conversion; a caller with a narrow id widens it first,
  // as AddRecentUseTextTemplate does.
  return FindById(_textTemplateGroups, platform::WideToUtf8String(id));
}

void CatalogueStore::AddRecentUseAnchor(const std::string& id) {
  // The id is kept as given, suffix included, so abc and abc_2 take separate places in the list.
  AddRecent(GetAnchorGroup(GetRecentUseGroupId()), id,
            [this](const auto& ids) { WriteRecent(kKeyAnchor, ids); });
}
void CatalogueStore::AddRecentUseBgMusic(const std::string& id) {
  AddRecent(GetBgMusicGroup(GetRecentUseGroupId()), id,
            [this](const auto& ids) { WriteRecent(kKeyBgMusic, ids); });
}
void CatalogueStore::AddRecentUseAudioEffect(const std::string& id) {
  AddRecent(GetAudioEffectGroup(GetRecentUseGroupId()), id,
            [this](const auto& ids) { WriteRecent(kKeyAudioEffect, ids); });
}
void CatalogueStore::AddRecentUseTextTemplate(const std::string& id) {
  AddRecent(GetTextTemplateGroup(platform::Utf8ToWideString(GetRecentUseGroupId())), id,
            [this](const auto& ids) { WriteRecent(kKeyTextTemplate, ids); });
}
