/*
 * Lets the user choose a catalogue piece, no music at all, or a music file from disk. These ways
 * all end in Finish, which stores the id and the local path together and closes the popup; Open
 * then copies both to the caller. In mode 1 a catalogue piece is finished at once without a path.
 * In other modes its file must be in the cache first, so the choice may have to wait for
 * OnDownloadResult.
 */
#include "tts/SelectBgmWnd.h"

#include "Task/DownloadFileMsg.h"
#include "base/FileUtil.h"
#include "base/GlobalDefine.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "platform/Unicode.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

CSelectBgmWnd::CSelectBgmWnd()
    : CCataloguePickerWnd(PickerCatalogue::kBgMusic, L"选择背景音乐",
                          L"SelectBgmWnd/SelectBgmWnd.xml", L"tile_bgm",
                          MSG_SRC_PAGE_SELECT_BGMUSIC_WND) {}

CSelectBgmWnd::~CSelectBgmWnd() = default;

bool CSelectBgmWnd::Open(std::wstring& musicId, int mode, std::wstring& localPath) {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  if (!openers.selectBgmWnd.expired()) return false;
  auto wnd = std::make_shared<CSelectBgmWnd>();
  wnd->SetMode(mode);
  wnd->SetSelectedId(musicId);
  openers.selectBgmWnd = wnd;
  wnd->ShowPopupCentered(nullptr, 1);
  // "NULL" means that the user chose no music, while an empty id means that nothing was chosen.
  musicId = wnd->GetSelectedId();
  localPath = wnd->GetLocalMusicPath();
  return true;
}

std::vector<CCataloguePickerWnd::GroupRow> CSelectBgmWnd::GroupRows() const {
  return RowsOf(TtsData().GetCatalogueStore().GetBgMusicGroups());
}

// The first group after the recently used one; a catalogue of one group shows that group rather
// than nothing.
int CSelectBgmWnd::FirstGroupIndex(int rowCount) const { return rowCount > 1 ? 1 : 0; }

void CSelectBgmWnd::FillGroup(const std::wstring& groupId) {
  const std::string narrowGroup = platform::WideToUtf8String(groupId);
  const auto group = TtsData().GetCatalogueStore().GetBgMusicGroup(narrowGroup);
  if (!group) return;
  // The tile for "no music" is left out of the recently used group and the two fixed groups.
  if (narrowGroup != GetRecentUseGroupId() && narrowGroup != GetBgMusicFixedGroupIdA() &&
      narrowGroup != GetBgMusicFixedGroupIdB()) {
    if (CContainerUI* empty = BuildItem(L"SelectBgmWnd/tile_item_empty_bgm.xml")) {
      empty->SetUserData(L"NULL");
      empty->OnNotify += MakeDelegate(this, &CSelectBgmWnd::OnTileActivate);
      _groupView->Add(empty);
      if (auto* sel = dynamic_cast<COptionUI*>(Sub(empty, L"opt_sel"))) {
        BindTileControl(sel, empty, L"NULL");
        // Marked without an event: OnSelectChanged would take one for "NULL" as a fresh choice and
        // close the window while it is being filled.
        if (_selectedId == L"NULL") sel->Selected(true, false);
      }
    }
  }
  for (const auto& info : TtsData().GetCatalogueStore().GetBgMusicInfos(group->itemIds)) {
    const std::wstring wideId = platform::Utf8ToWideString(info->id);
    AddSampleTile(wideId, L"SelectBgmWnd/tile_item_bgm.xml", info->title, true,
                  [this, wideId](CContainerUI* tile) {
                    for (const wchar_t* name : {L"opt_play", L"btn_use", L"opt_sel"}) {
                      BindTileControl(Sub(tile, name), tile, wideId);
                    }
                  });
  }
}

bool CSelectBgmWnd::FindSample(const std::string& id, std::string& url) const {
  const auto info = TtsData().GetCatalogueStore().GetBgMusicInfo(id);
  if (!info) return false;
  url = info->path;
  return true;
}

void CSelectBgmWnd::OnSelectChanged(COptionUI* option) {
  if (option->GetName() != L"opt_sel" || !option->IsSelected()) return;
  _selectedId = option->GetUserData().GetData();
  // Picking "no music" is complete in itself and closes the window. Any other tile just becomes
  // the selected one and still needs its use button.
  if (_selectedId == L"NULL") Finish(L"NULL", L"");
}

void CSelectBgmWnd::Finish(const std::wstring& id, const std::wstring& localPath) {
  _chosenId = id;
  _localMusicPath = localPath;
  ClosePopup(1);
}

void CSelectBgmWnd::OnUseClicked(const std::wstring& id) {
  const std::string narrow = platform::WideToUtf8String(id);
  const auto info = TtsData().GetCatalogueStore().GetBgMusicInfo(narrow);
  if (!info) return;
  // The choice is handed back only together with what the caller needs: outside mode 1 that is
  // the music's file, so a piece that cannot be fetched is no choice at all.
  if (_mode == 1) {
    TtsData().GetCatalogueStore().AddRecentUseBgMusic(narrow);
    Finish(id, L"");
    return;
  }
  // A piece without an address has no cache path either and ends at the failure message below.
  const std::wstring cache =
      info->path.empty() ? std::wstring() : LogicMgr::GetAudioCachePath(L".mp3", info->path);
  if (FileExists(cache)) {
    TtsData().GetCatalogueStore().AddRecentUseBgMusic(narrow);
    Finish(id, cache);
    return;
  }
  if (info->path.empty()) {
    TtsNotices::Toast(GetHWND(), L"加载音乐失败!");
    return;
  }
  // The tag marks this download as one for use, not for listening, and OnDownloadResult finishes
  // the choice by it. Recent use is recorded there, once the file has arrived.
  BeginBusy(L"正在加载音乐...", narrow, MSG_SRC_SUB_PAGE_BGMUSIC_USE);
  StartDownload(1, info->path, narrow, MSG_SRC_SUB_PAGE_BGMUSIC_USE, cache);
}

void CSelectBgmWnd::OnDownloadResult(const DownloadFileMsg& msg, bool ok) {
  if (msg.secondTag != MSG_SRC_SUB_PAGE_BGMUSIC_USE) {
    CCataloguePickerWnd::OnDownloadResult(msg, ok);
    return;
  }
  // After a failure the window stays open with nothing chosen, so the user can try again or take
  // another piece.
  if (!ok) {
    TtsNotices::Toast(GetHWND(), L"加载音乐失败!");
    return;
  }
  TtsData().GetCatalogueStore().AddRecentUseBgMusic(msg.id);
  Finish(platform::Utf8ToWideString(msg.id), msg.localPath);
}

void CSelectBgmWnd::OnPickerNotify(const std::wstring& name, const std::wstring& type) {
  if (!IsBusy() && name == L"btn_local_upload_music" && type == DUI_MSGTYPE_CLICK) {
    ChooseOwnMusic();
  }
}

void CSelectBgmWnd::ChooseOwnMusic() {
  std::wstring path;
  const auto& choose = PickerServices().chooseMusicFile;
  // A missing hook, a cancelled dialog, an empty path and a file that does not exist all leave the
  // picker as it was.
  if (!choose || !choose(GetHWND(), path) || path.empty() || !FileExists(path)) return;
  std::uint64_t size = 0;
  if (!GetFileSizeByPath(path, size)) size = 0;
  // The limit is 10 * 1024 * 1024 bytes: a file of exactly 10485760 is accepted, one of 10485761
  // refused.
  if (size > kMaxOwnMusicBytes) {
    TtsNotices::Tip(GetHWND(), L"仅支持大小不超过10M的背景音乐!");
    return;
  }
  // The user's own file has no catalogue id, so its path serves as the id too, and it is not added
  // to recent use.
  Finish(path, path);
}
