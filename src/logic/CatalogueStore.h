#pragma once

#include "logic/CatalogueRecords.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QObject;

// The four catalogues for the rest of the run, each with a last group "最近使用" rebuilt from
// the settings file at every store. UI thread only.
class CatalogueStore {
 public:
  // Writes one recently used list (key of section "param", the ids joined by ",") to the
  // settings file; false when it could not.
  using RecentWriter = std::function<bool(const std::wstring& key, const std::wstring& value)>;

  // `settingsPath` is "QvAudioIniConfig.ini"; empty means the one in the per-user Config folder.
  // Without a writer the lists go to that file.
  explicit CatalogueStore(std::wstring settingsPath = {}, RecentWriter writer = {});
  // Writes what is still waiting.
  ~CatalogueStore();
  CatalogueStore(const CatalogueStore&) = delete;
  CatalogueStore& operator=(const CatalogueStore&) = delete;

  // A message that reports failure changes nothing.
  void SetAnchorList(const std::shared_ptr<GetAnchorInfoMsg>& msg);
  void SetBgMusicList(const std::shared_ptr<GetBgMusicInfoMsg>& msg);
  void SetAudioEffectList(const std::shared_ptr<GetAudioEffectInfoMsg>& msg);
  void SetTextTemplateList(const std::shared_ptr<GetTextTemplateInfoMsg>& msg);

  const std::vector<std::shared_ptr<AnchorInfo>>& GetAnchorInfos() const { return _anchorInfos; }
  const std::vector<std::shared_ptr<AnchorGroup>>& GetAnchorGroups() const { return _anchorGroups; }
  const std::vector<std::shared_ptr<BgMusicInfoGroup>>& GetBgMusicGroups() const {
    return _bgMusicGroups;
  }
  const std::vector<std::shared_ptr<AudioEffectInfoGroup>>& GetAudioEffectGroups() const {
    return _audioEffectGroups;
  }
  const std::vector<std::shared_ptr<TextTemplateGroup>>& GetTextTemplateGroups() const {
    return _textTemplateGroups;
  }

  // A voice id may carry a "_" suffix (abc_2 finds abc).
  std::shared_ptr<AnchorInfo> GetAnchorInfo(const std::string& id) const;
  std::shared_ptr<AnchorGroup> GetAnchorGroup(const std::string& id) const;
  // The records of a group's ids, in their order, found in one pass; ids without a record are
  // left out. The voices' ids follow the suffix rule above.
  std::vector<std::shared_ptr<AnchorInfo>> GetAnchorInfos(const std::list<std::string>& ids) const;
  std::vector<std::shared_ptr<BgMusicInfo>> GetBgMusicInfos(
      const std::list<std::string>& ids) const;
  std::vector<std::shared_ptr<AudioEffectInfo>> GetAudioEffectInfos(
      const std::list<std::string>& ids) const;
  std::vector<std::shared_ptr<TextTemplateInfo>> GetTextTemplateInfos(
      const std::list<std::string>& ids) const;
  // The voice id is compared whole here, without the suffix rule.
  std::shared_ptr<AnchorStyleInfo> GetAnchorStyleInfo(const std::string& anchorId,
                                                      const std::string& styleId) const;
  std::string GetAnchorStyleEmotionCode(const std::string& anchorId,
                                        const std::string& styleId) const;
  std::wstring GetAnchorStyleEmotion(const std::string& anchorId, const std::string& styleId) const;
  std::shared_ptr<BgMusicInfo> GetBgMusicInfo(const std::string& id) const;
  std::shared_ptr<BgMusicInfoGroup> GetBgMusicGroup(const std::string& id) const;
  std::shared_ptr<AudioEffectInfo> GetAudioEffectInfo(const std::string& id) const;
  std::shared_ptr<AudioEffectInfoGroup> GetAudioEffectGroup(const std::string& id) const;
  std::shared_ptr<TextTemplateInfo> GetTextTemplateInfo(const std::string& id) const;
  std::shared_ptr<TextTemplateGroup> GetTextTemplateGroup(const std::wstring& id) const;

  // Moves the id to the front of the catalogue's recent group; does nothing before the
  // catalogue arrived. The group is written back once the changes of this turn of the UI loop
  // are done (at once where no loop runs), whatever their number.
  void AddRecentUseAnchor(const std::string& id);
  void AddRecentUseBgMusic(const std::string& id);
  void AddRecentUseAudioEffect(const std::string& id);
  void AddRecentUseTextTemplate(const std::string& id);
  // Writes the lists changed since the last write now (the program's exit).
  void FlushRecentUse();

  // Where each id's first record stands in its catalogue; rebuilt whenever the catalogue is
  // stored, so that a group of thousands is not looked up by walking the whole catalogue.
  struct IdIndex {
    // Found by a view of the id, without a copy.
    struct Hash {
      using is_transparent = void;
      std::size_t operator()(std::string_view id) const {
        return std::hash<std::string_view>{}(id);
      }
    };
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> at;
    // Whether the record at each place is the first of its id.
    std::vector<bool> first;
  };

 private:
  std::wstring SettingsPath() const;
  std::vector<std::string> ReadRecent(const wchar_t* key) const;
  void WriteRecent(const wchar_t* key, const std::list<std::string>& ids);

  std::wstring _settingsPath;
  RecentWriter _writer;
  // The lists changed since the last write, by key, the file they go to (as it was named when
  // they changed) and the receiver of the posted write.
  std::map<std::wstring, std::wstring> _pendingRecent;
  std::wstring _pendingPath;
  std::unique_ptr<QObject> _flushContext;
  bool _flushQueued = false;
  std::vector<std::shared_ptr<TextTemplateInfo>> _textTemplateInfos;
  IdIndex _textTemplateIndex;
  std::vector<std::shared_ptr<TextTemplateGroup>> _textTemplateGroups;
  std::vector<std::shared_ptr<AnchorInfo>> _anchorInfos;
  IdIndex _anchorIndex;
  std::vector<std::shared_ptr<AnchorGroup>> _anchorGroups;
  std::vector<std::shared_ptr<BgMusicInfo>> _bgMusicInfos;
  IdIndex _bgMusicIndex;
  std::vector<std::shared_ptr<BgMusicInfoGroup>> _bgMusicGroups;
  std::vector<std::shared_ptr<AudioEffectInfo>> _audioEffectInfos;
  IdIndex _audioEffectIndex;
  std::vector<std::shared_ptr<AudioEffectInfoGroup>> _audioEffectGroups;
};

const char* GetRecentUseGroupId();
const char* GetBgMusicFixedGroupIdA();
const char* GetBgMusicFixedGroupIdB();
