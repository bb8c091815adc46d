#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duilib/UISkinTemplate.h"
#include "logic/CatalogueRecords.h"
#include "logic/ISelectWnd.h"
#include "media/IAudioPlaybackCallback.h"
#include "platform/Unicode.h"
#include "tts/CataloguePickerServices.h"
#include "ui/BasePopWnd.h"

class QObject;
class CRkUIList;
namespace DuiLib {
class CContainerUI;
class CControlUI;
class COptionUI;
class CTabLayoutUI;
}  // namespace DuiLib

// The modal catalogue picker the voice, effect, music and template pickers share: a loading,
// content and failure page; the groups on the left, remembered across openings; the items of
// the shown group on the right, built from a skin item; samples played through the program's one
// preview player, downloaded on demand while the picker waits under a busy notice.
class CCataloguePickerWnd : public BasePopWnd, public ISelectWnd, public IAudioPlaybackCallback {
 public:
  ~CCataloguePickerWnd() override;

  void SelectStatuTab(int item) override;
  void BuildGroupList() override;
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override;
  int OnStop(const std::string& text1, const std::string& text2, void* userData) override;

  // Shows the group's items unless that group is already shown.
  void ShowGroup(const std::wstring& groupId);
  std::wstring GetShownGroupId() const;
  const std::wstring& GetPlayingId() const { return _playingId; }
  bool IsBusy() const { return _busy; }
  DuiLib::CContainerUI* GetGroupView() const { return _groupView; }
  // The tile (or list item) of an item id in the shown group; null when none.
  DuiLib::CContainerUI* FindTile(const std::wstring& id) const;

  // How long a sample download may hold the picker before it gives up waiting.
  static void SetBusyLimitMs(int ms);
  // The group each picker showed last lives as long as the process; this forgets them all, as
  // at program start.
  static void ForgetShownGroups();

 protected:
  struct GroupRow {
    std::wstring id;
    std::wstring title;
    bool isNew = false;
    bool empty = false;
  };

  CCataloguePickerWnd(PickerCatalogue catalogue, const wchar_t* title, const wchar_t* skin,
                      const wchar_t* groupViewName, const char* callerTag);

  void InitWindow() override;

  virtual std::vector<GroupRow> GroupRows() const = 0;
  // The row shown first when no remembered group is found (an empty one passes it on to the
  // next group with items).
  virtual int FirstGroupIndex(int rowCount) const;
  virtual void FillGroup(const std::wstring& groupId) = 0;
  // The group this picker's catalogue showed last, kept across openings.
  std::wstring& RememberedGroup();
  // The sample address of an item; false when the catalogue does not hold it.
  virtual bool FindSample(const std::string& id, std::string& url) const;
  // Whether the tile of that id shows the item the picker opened with.
  virtual bool IsCurrentTile(const std::wstring& tileId) const { return tileId == _selectedId; }
  virtual std::wstring SampleLoadingText() const { return {}; }
  virtual std::wstring SampleFailedText() const { return {}; }
  // A finished download this picker asked for: busy results first end the busy state.
  virtual void OnDownloadResult(const DownloadFileMsg& msg, bool ok);
  // An emotion sample stopped (the second text of the player is set).
  virtual void OnStyleSampleStopped(const std::string& voiceId, const std::string& styleId);

  // The groups in catalogue order behind the recently used group, wherever the store keeps it.
  template <class Group>
  static std::vector<GroupRow> RowsOf(const std::vector<std::shared_ptr<Group>>& groups) {
    std::vector<GroupRow> rows;
    for (const auto& group : groups) {
      if (group) {
        rows.push_back({platform::Utf8ToWideString(group->id), group->title, false,
                        GroupItemIds(*group).empty()});
      }
    }
    return RecentFirst(std::move(rows));
  }
  static std::vector<GroupRow> RecentFirst(std::vector<GroupRow> rows);

  DuiLib::CContainerUI* BuildItem(const wchar_t* skinItem);
  DuiLib::CContainerUI* BuildItemFrom(const DuiLib::CSkinTemplate& skin);
  // Appends the tile of an item to the shown group; its controls are built from the skin item
  // and handed to `decorate` once the tile comes into view or is looked up. Null when the skin
  // item cannot be read.
  DuiLib::CContainerUI* AppendTile(const std::wstring& id, const wchar_t* skinItem,
                                   std::function<void(DuiLib::CContainerUI* tile)> decorate);
  // Appends an effect or music tile: its id, bar seed, title (also the tool tip), playback and
  // selection marks; `bind` binds its controls once they are built.
  void AddSampleTile(const std::wstring& id, const wchar_t* skinItem, const std::wstring& title,
                     bool mouseLabel, std::function<void(DuiLib::CContainerUI* tile)> bind);
  DuiLib::CControlUI* Sub(DuiLib::CControlUI* parent, const wchar_t* name);
  // Binds a tile control: the tile as tag, the item id as user data, the picker's handler.
  void BindTileControl(DuiLib::CControlUI* control, DuiLib::CContainerUI* tile,
                       const std::wstring& id);
  // Tile notifications: "selectchanged" of opt_play and opt_sel, "click" of the buttons and of
  // an opt_sel chosen again.
  virtual bool OnTileNotify(void* param);
  // Return or space on a tile or item the keyboard stands on: its pick button is pressed, or a
  // tile that is its own choice is chosen, as a click on it would.
  bool OnTileActivate(void* param);
  // The grid enters on the current item; the first group shown takes the keys from the close
  // button the loading page left them on.
  void PlaceKeysOnTiles();
  virtual void OnUseClicked(const std::wstring& id) = 0;
  virtual void OnSelectChanged(DuiLib::COptionUI* option);
  virtual void OnPickerNotify(const std::wstring& name, const std::wstring& type);

  // Preview through a tile's opt_play (already toggled by the click).
  void PreviewTile(DuiLib::COptionUI* playOption);
  // Plays a sample of this item that is cached, or downloads it under the busy notice.
  void PlayOrFetchSample(const std::string& itemId, const std::string& url,
                         const std::wstring& loadingText);
  // Stops (stop) or starts the item's sample on its tile.
  void PlaySample(const std::wstring& id, const std::wstring& file, bool stop);
  // Stops what the preview player plays and starts the file for this picker.
  bool StartPlayer(const std::string& text1, const std::string& text2, const std::wstring& file);
  void StopPlayer();

  void BeginBusy(const std::wstring& text, const std::string& itemId, const std::string& secondTag);
  void EndBusy();
  void ToastOver(const std::wstring& text);
  void ToastOverMain(const std::wstring& text);
  void StartDownload(int kind, const std::string& url, const std::string& itemId,
                     const std::string& secondTag, const std::wstring& localPath);
  static bool FileExists(const std::wstring& path);

  PickerCatalogue _catalogue;
  std::string _callerTag;
  std::wstring _groupViewName;
  DuiLib::CTabLayoutUI* _tabStatu = nullptr;
  CRkUIList* _listGroup = nullptr;
  DuiLib::CContainerUI* _groupView = nullptr;

  std::wstring _selectedId;
  bool _tilesTookKeys = false;
  std::wstring _chosenId;
  std::wstring _playingId;

 private:
  bool OnGroupListNotify(void* param);
  bool OnRowEvent(void* param);
  bool OnWindowNotify(void* param);
  void ColourRow(int index, const wchar_t* colour);
  void RequestCatalogue();
  // The failure page names why the catalogue could not be had, when that is known.
  void ShowFailureReason();
  const DuiLib::CSkinTemplate& SkinItem(const wchar_t* skinItem);

  bool _busy = false;
  std::string _pendingId;
  std::string _pendingTag;
  int _busySerial = 0;
  std::unique_ptr<QObject> _timerContext;
  // Never erased: tiles keep references to the skin items, which the package may drop.
  std::map<std::wstring, std::shared_ptr<const DuiLib::CSkinTemplate>, std::less<>> _skinItems;
};
