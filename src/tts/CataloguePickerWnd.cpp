#include "tts/CataloguePickerWnd.h"

#include "Task/DownloadFileMsg.h"
#include "base/FailureReason.h"
#include "base/GlobalDefine.h"
#include "base/Logger.h"
#include "duilib/UIButton.h"
#include "duilib/UIContainer.h"
#include "duilib/UILabel.h"
#include "duilib/UIList.h"
#include "duilib/UIListContainerElement.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichText.h"
#include "duilib/UISkinTemplate.h"
#include "duilib/UITabLayout.h"
#include "logic/CatalogueStore.h"
#include "logicmgr/LogicMgr.h"
#include "media/MediaLibraryStart.h"
#include "media/QvMediaPlayer.h"
#include "media/SystemVolume.h"
#include "platform/FsPath.h"
#include "platform/Unicode.h"
#include "tts/CatalogueTileUI.h"
#include "tts/TtsNotices.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/RkUIList.h"
#include "ui/UIMgr.h"
#include "ui/UIMusicWav.h"

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <string_view>

using namespace DuiLib;

namespace {

int& BusyLimitMs() {
  // A sample is a few hundred kilobytes; a download still silent after this will not come.
  static int ms = 60000;
  return ms;
}

std::wstring Wide(const std::string& text) { return platform::Utf8ToWideString(text); }
std::string Narrow(const std::wstring& text) { return platform::WideToUtf8String(text); }

}  // namespace

void CCataloguePickerWnd::SetBusyLimitMs(int ms) { BusyLimitMs() = ms; }

CCataloguePickerWnd::CCataloguePickerWnd(PickerCatalogue catalogue, const wchar_t* title,
                                         const wchar_t* skin, const wchar_t* groupViewName,
                                         const char* callerTag)
    : _catalogue(catalogue),
      _callerTag(callerTag),
      _groupViewName(groupViewName),
      _timerContext(std::make_unique<QObject>()) {
  SetClassAndTitle(L"ShowPolyphonicWndClass", title);
  _skinPath = skin;
  _style = 0x80000080;
  _exStyle = 0;
  _showMode = 1;
}

CCataloguePickerWnd::~CCataloguePickerWnd() {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  if (player._callback == this) {
    // No stop note into a window being torn down.
    player._callback = nullptr;
    player.Stop();
  }
  if (GetHWND()) TtsNotices::CloseBusy(GetHWND());
}

void CCataloguePickerWnd::InitWindow() {
  BasePopWnd::InitWindow();
  // Its samples play through the media-file library: bound now, off the window's thread, rather
  // than at the first sample's click.
  StartDeferredMediaPlayerInit();
  _tabStatu = dynamic_cast<CTabLayoutUI*>(_pm.FindControl(L"tab_statu"));
  _listGroup = dynamic_cast<CRkUIList*>(_pm.FindControl(L"list_group"));
  _groupView = dynamic_cast<CContainerUI*>(_pm.FindControl(_groupViewName.c_str()));
  if (_listGroup)
    _listGroup->OnNotify += MakeDelegate(this, &CCataloguePickerWnd::OnGroupListNotify);
  for (const wchar_t* name : {L"txt_load_fail", L"btn_close_anchor_style", L"btn_cancel",
                              L"btn_use_ex", L"opt_play", L"btn_local_upload_music"}) {
    if (CControlUI* control = _pm.FindControl(name)) {
      control->OnNotify += MakeDelegate(this, &CCataloguePickerWnd::OnWindowNotify);
    }
  }
  // A catalogue whose last request failed is not asked for again on opening, which would show
  // the loading page for as long as the service is waited for: the picker says why at once, and
  // its retry link asks.
  std::wstring reason;
  const auto& failed = PickerServices().catalogueFailed;
  if (failed && failed(_catalogue, reason)) {
    SelectStatuTab(2);
    return;
  }
  RequestCatalogue();
}

void CCataloguePickerWnd::RequestCatalogue() {
  if (_tabStatu) _tabStatu->SelectItem(0);
  if (const auto& request = PickerServices().requestCatalogue) request(_catalogue);
}

bool CCataloguePickerWnd::OnWindowNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::wstring name = msg->pSender->GetName();
  if (name == L"txt_load_fail" && msg->sType == DUI_MSGTYPE_LINK) {
    RequestCatalogue();
    return true;
  }
  OnPickerNotify(name, msg->sType);
  return true;
}

void CCataloguePickerWnd::OnPickerNotify(const std::wstring&, const std::wstring&) {}

void CCataloguePickerWnd::SelectStatuTab(int item) {
  if (item == 2) ShowFailureReason();
  if (_tabStatu) _tabStatu->SelectItem(item);
  // Return on the retry link asks again. At the opening the skin names it for the keys.
  if (item == 2 && GetHWND() && GetHWND()->isVisible()) {
    _pm.Navigator().HandKeysTo(_pm.FindControl(L"txt_load_fail"), false);
  }
}

void CCataloguePickerWnd::ShowFailureReason() {
  CControlUI* text = _pm.FindControl(L"txt_load_fail");
  std::wstring reason;
  const auto& failed = PickerServices().catalogueFailed;
  if (!text || !failed || !failed(_catalogue, reason) || reason.empty()) return;
  // As a task row tells its failure; the link stays the skin's.
  const std::wstring line = WithFailureReason(L"加载失败", DuiLib::EscapeRichText(reason, true)) +
                            L"，{a retry}{c #2d7ff9}点击重试{/c}{/a}";
  text->SetText(line.c_str());
}

void CCataloguePickerWnd::BuildGroupList() {
  if (!_listGroup) return;
  const std::vector<GroupRow> rows = GroupRows();
  if (rows.empty()) return;
  // A retry after a failure builds the list again: never twice the rows.
  _listGroup->RemoveAll();
  if (_groupView) _groupView->SetUserData(L"");
  for (const GroupRow& row : rows) {
    auto* element = new CListContainerElementUI;
    element->SetAttribute(L"height", L"42");
    element->SetAttribute(L"showcursor", L"true");
    element->SetUserData(row.id.c_str());
    auto* label = new CLabelUI;
    label->SetAttribute(L"showcursor", L"true");
    label->SetAttribute(L"name", L"lbl_name");
    label->SetAttribute(L"text", row.title.c_str());
    label->SetAttribute(L"xmltextcolor", L"TRANS_COLOR_05");
    label->SetAttribute(L"height", L"48");
    label->SetAttribute(L"textpadding", L"20,0,0,0");
    label->SetAttribute(L"font", L"1");
    label->SetMouseEnabled(false);
    element->Add(label);
    if (row.isNew) {
      auto* badge = new CControlUI;
      badge->SetAttribute(L"float", L"true");
      badge->SetAttribute(L"bkimage", L"SelectAnchorWnd/new.png");
      badge->SetAttribute(L"pos", L"95,0,120,25");
      badge->SetMouseEnabled(false);
      element->Add(badge);
    }
    element->OnEvent += MakeDelegate(this, &CCataloguePickerWnd::OnRowEvent);
    _listGroup->Add(element);
  }
  const int count = static_cast<int>(rows.size());
  int index = FirstGroupIndex(count);
  for (int i = 0; i < count; ++i) {
    if (!RememberedGroup().empty() && rows[static_cast<std::size_t>(i)].id == RememberedGroup()) {
      index = i;
      break;
    }
  }
  if (index < 0 || index >= count) return;
  // A greyed, empty group (nothing used recently yet) is no place to open on: the first group
  // with items is, with the keys on its first tile.
  if (rows[static_cast<std::size_t>(index)].empty) {
    const auto full =
        std::find_if(rows.begin(), rows.end(), [](const GroupRow& r) { return !r.empty; });
    if (full != rows.end()) index = static_cast<int>(full - rows.begin());
  }
  _listGroup->SelectItem(index, false, true);
  ShowGroup(rows[static_cast<std::size_t>(index)].id);
}

int CCataloguePickerWnd::FirstGroupIndex(int) const { return 0; }

std::vector<CCataloguePickerWnd::GroupRow> CCataloguePickerWnd::RecentFirst(
    std::vector<GroupRow> rows) {
  const std::wstring recent = Wide(GetRecentUseGroupId());
  std::stable_partition(rows.begin(), rows.end(),
                        [&](const GroupRow& row) { return row.id == recent; });
  return rows;
}

void CCataloguePickerWnd::ColourRow(int index, const wchar_t* colour) {
  if (!_listGroup || index < 0 || index >= _listGroup->GetCount()) return;
  if (CControlUI* label = Sub(_listGroup->GetItemAt(index), L"lbl_name")) {
    label->SetAttribute(L"xmltextcolor", colour);
  }
}

bool CCataloguePickerWnd::OnGroupListNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_ITEMSELECT || msg->pSender != _listGroup) return true;
  const int now = static_cast<int>(msg->wParam);
  const int before = static_cast<int>(msg->lParam);
  ColourRow(now, L"THEME_COLOR_01");
  if (before != now) ColourRow(before, L"TRANS_COLOR_05");
  if (now >= 0 && now < _listGroup->GetCount()) {
    ShowGroup(_listGroup->GetItemAt(now)->GetUserData().GetData());
  }
  return true;
}

bool CCataloguePickerWnd::OnRowEvent(void* param) {
  auto* event = static_cast<TEventUI*>(param);
  if (!_listGroup || !event->pSender) return true;
  if (event->Type != UIEVENT_MOUSEENTER && event->Type != UIEVENT_MOUSELEAVE) return true;
  const int index = _listGroup->GetItemIndex(event->pSender);
  if (index < 0 || index == _listGroup->GetCurSel()) return true;
  ColourRow(index, event->Type == UIEVENT_MOUSEENTER ? L"THEME_COLOR_01" : L"TRANS_COLOR_05");
  return true;
}

namespace {

std::map<PickerCatalogue, std::wstring>& ShownGroups() {
  static std::map<PickerCatalogue, std::wstring> groups;
  return groups;
}

}  // namespace

void CCataloguePickerWnd::ForgetShownGroups() { ShownGroups().clear(); }

std::wstring& CCataloguePickerWnd::RememberedGroup() { return ShownGroups()[_catalogue]; }

std::wstring CCataloguePickerWnd::GetShownGroupId() const {
  return _groupView ? std::wstring(_groupView->GetUserData().GetData()) : std::wstring();
}

void CCataloguePickerWnd::ShowGroup(const std::wstring& groupId) {
  if (!_groupView || GetShownGroupId() == groupId) return;
  _groupView->RemoveAll();
  _groupView->SetUserData(groupId.c_str());
  RememberedGroup() = groupId;
  FillGroup(groupId);
  if (auto* list = dynamic_cast<CListUI*>(_groupView)) {
    list->HomeUp();
  } else {
    _groupView->HomeUp();
  }
  PlaceKeysOnTiles();
}

void CCataloguePickerWnd::PlaceKeysOnTiles() {
  // A list's items are its rows, not the header and body it holds.
  auto* list = dynamic_cast<CListUI*>(_groupView);
  const int count = list ? list->GetCount() : _groupView->GetCount();
  int current = 0;
  for (int i = 0; i < count; ++i) {
    CControlUI* item = list ? list->GetItemAt(i) : _groupView->GetItemAt(i);
    if (IsCurrentTile(item->GetUserData().GetData())) current = i;
  }
  _groupView->SetTabGroupItem(current);
  if (_tilesTookKeys) return;
  // Not shown yet: the opening itself starts on the grid the skin names.
  if (!GetHWND() || !GetHWND()->isVisible()) return;
  // Keys a person already took to the groups or the items stay where they are; from the
  // buttons the loading page left them on they go to the items.
  CControlUI* focus = _pm.GetFocus();
  for (CControlUI* c = focus; c; c = c->GetParent()) {
    if (c == _listGroup || c == _groupView) return;
  }
  _tilesTookKeys = true;
  // An empty group leaves them on the groups.
  _pm.Navigator().HandKeysTo(count > 0 ? static_cast<CControlUI*>(_groupView) : _listGroup, false);
}

CContainerUI* CCataloguePickerWnd::FindTile(const std::wstring& id) const {
  if (!_groupView) return nullptr;
  for (int i = 0; i < _groupView->GetCount(); ++i) {
    auto* tile = dynamic_cast<CContainerUI*>(_groupView->GetItemAt(i));
    if (!tile || tile->GetUserData() != id.c_str()) continue;
    if (auto* lazy = dynamic_cast<CCatalogueTileUI*>(tile)) lazy->EnsureBuilt();
    return tile;
  }
  return nullptr;
}

CContainerUI* CCataloguePickerWnd::AppendTile(const std::wstring& id, const wchar_t* skinItem,
                                              std::function<void(CContainerUI*)> decorate) {
  // Read once per window and kept in the map with the window: thousands of tiles share it.
  const CSkinTemplate& skin = SkinItem(skinItem);
  if (!skin.IsLoaded()) return nullptr;
  // The bars of neighbouring tiles differ by the tile's place in the group.
  const auto seed = static_cast<unsigned>(_groupView->GetCount());
  auto* tile = new CCatalogueTileUI(
      [this, &skin, seed, decorate = std::move(decorate)](CCatalogueTileUI* tile) {
        CContainerUI* item = BuildItemFrom(skin);
        if (!item) return;
        // Seeded before the bars join the window, where they draw their first pattern.
        if (auto* bars = dynamic_cast<UIMusicWav*>(Sub(item, L"ctrl_music_wav"))) {
          bars->SetSeedOffset(seed);
        }
        tile->Add(item);
        decorate(tile);
      });
  tile->SetUserData(id.c_str());
  tile->SetToolTip(CCatalogueTileUI::kKeyHint);
  tile->OnNotify += MakeDelegate(this, &CCataloguePickerWnd::OnTileActivate);
  _groupView->Add(tile);
  return tile;
}

bool CCataloguePickerWnd::OnTileActivate(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (msg->sType != DUI_MSGTYPE_ITEMACTIVATE || IsBusy()) return true;
  if (auto* lazy = dynamic_cast<CCatalogueTileUI*>(msg->pSender)) lazy->EnsureBuilt();
  // A voice with emotions is picked through its emotion panel, the others directly.
  bool pressable = false;
  for (const wchar_t* name : {L"btn_use", L"btn_sel_style", L"btn_select"}) {
    auto* button = dynamic_cast<CButtonUI*>(Sub(msg->pSender, name));
    pressable = pressable || button;
    if (button && button->IsVisibleFlag() && button->IsEnabled()) {
      button->Activate();
      return true;
    }
  }
  // A tile that is its own choice (no music) has nothing to press: it is chosen as a click on
  // it chooses it.
  auto* choice = pressable ? nullptr : dynamic_cast<COptionUI*>(Sub(msg->pSender, L"opt_sel"));
  if (choice && choice->IsVisible() && choice->IsEnabled()) choice->Activate();
  return true;
}

CContainerUI* CCataloguePickerWnd::BuildItem(const wchar_t* skinItem) {
  return BuildItemFrom(SkinItem(skinItem));
}

CContainerUI* CCataloguePickerWnd::BuildItemFrom(const CSkinTemplate& skin) {
  std::wstring error;
  CControlUI* root = skin.Build(CustomCtrlBuildCallback::Instance(), &_pm, nullptr, error);
  if (!error.empty()) LOG_ERROR(L"%ls", error.c_str());
  auto* item = dynamic_cast<CContainerUI*>(root);
  if (!item) delete root;
  return item;
}

void CCataloguePickerWnd::AddSampleTile(const std::wstring& id, const wchar_t* skinItem,
                                        const std::wstring& title, bool mouseLabel,
                                        std::function<void(CContainerUI*)> bind) {
  AppendTile(id, skinItem, [this, id, title, mouseLabel, bind](CContainerUI* tile) {
    bind(tile);
    if (CControlUI* label = Sub(tile, L"lbl_title")) {
      if (mouseLabel) label->SetMouseEnabled(true);
      label->SetText(title.c_str());
      label->SetToolTip(title.c_str());
    }
    if (id == _playingId) {
      if (auto* play = dynamic_cast<COptionUI*>(Sub(tile, L"opt_play")))
        play->Selected(true, false);
      if (auto* bars = dynamic_cast<UIMusicWav*>(Sub(tile, L"ctrl_music_wav"))) bars->Start();
    }
    if (id == _selectedId) {
      if (auto* sel = dynamic_cast<COptionUI*>(Sub(tile, L"opt_sel"))) sel->Selected(true, false);
    }
  });
}

const CSkinTemplate& CCataloguePickerWnd::SkinItem(const wchar_t* skinItem) {
  // A group of thousands of items builds from one parse of its skin item, not one per tile.
  static const CSkinTemplate kUnloaded;
  auto found = _skinItems.find(std::wstring_view(skinItem));
  if (found == _skinItems.end()) found = _skinItems.emplace(skinItem, nullptr).first;
  if (!found->second) {
    std::wstring error;
    found->second = CSkinTemplate::Shared(skinItem, error);
    if (!found->second) LOG_ERROR(L"%ls", error.c_str());
  }
  return found->second ? *found->second : kUnloaded;
}

CControlUI* CCataloguePickerWnd::Sub(CControlUI* parent, const wchar_t* name) {
  return parent ? _pm.FindSubControlByName(parent, name) : nullptr;
}

void CCataloguePickerWnd::BindTileControl(CControlUI* control, CContainerUI* tile,
                                          const std::wstring& id) {
  if (!control) return;
  control->SetTag(reinterpret_cast<UINT_PTR>(tile));
  control->SetUserData(id.c_str());
  control->OnNotify += MakeDelegate(this, &CCataloguePickerWnd::OnTileNotify);
}

bool CCataloguePickerWnd::OnTileNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  const std::wstring name = msg->pSender->GetName();
  // While a download holds the picker nothing else is chosen or started; the window is
  // disabled, but a click already queued must not get through either.
  if (_busy) {
    if (name == L"opt_play" && msg->sType == DUI_MSGTYPE_SELECTCHANGED) {
      auto* option = static_cast<COptionUI*>(msg->pSender);
      option->Selected(!option->IsSelected(), false);
    }
    return true;
  }
  if (msg->sType == DUI_MSGTYPE_SELECTCHANGED && name == L"opt_play") {
    PreviewTile(static_cast<COptionUI*>(msg->pSender));
  } else if (msg->sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnSelectChanged(static_cast<COptionUI*>(msg->pSender));
  } else if (msg->sType == DUI_MSGTYPE_CLICK && name == L"btn_use") {
    OnUseClicked(msg->pSender->GetUserData().GetData());
  } else if (msg->sType == DUI_MSGTYPE_CLICK && name == L"opt_sel") {
    // Chosen once more (the choice the picker opened with): selected already, the option tells
    // of no change, only of the click.
    auto* choice = static_cast<COptionUI*>(msg->pSender);
    if (choice->IsSelected()) OnSelectChanged(choice);
  }
  return true;
}

void CCataloguePickerWnd::OnSelectChanged(COptionUI* option) {
  if (option->GetName() == L"opt_sel" && option->IsSelected()) {
    _selectedId = option->GetUserData().GetData();
  }
}

bool CCataloguePickerWnd::FindSample(const std::string&, std::string&) const { return false; }

void CCataloguePickerWnd::PreviewTile(COptionUI* playOption) {
  auto* tile = reinterpret_cast<CContainerUI*>(playOption->GetTag());
  const std::wstring id = playOption->GetUserData().GetData();
  if (auto* sel = dynamic_cast<COptionUI*>(Sub(tile, L"opt_sel"))) sel->Selected(true, true);
  _selectedId = id;
  // The option only shows playback: PlaySample and OnStop set it.
  const bool wasPlaying = !playOption->IsSelected();
  playOption->Selected(wasPlaying, false);
  if (wasPlaying) {
    StopPlayer();
    return;
  }
  std::string url;
  if (!FindSample(Narrow(id), url)) return;
  if (const auto& report = PickerServices().reportPreview) report(_catalogue, Narrow(id));
  PlayOrFetchSample(Narrow(id), url, SampleLoadingText());
}

void CCataloguePickerWnd::PlayOrFetchSample(const std::string& itemId, const std::string& url,
                                            const std::wstring& loadingText) {
  const std::wstring cache =
      url.empty() ? std::wstring() : LogicMgr::GetAudioCachePath(L".mp3", url);
  if (!cache.empty() && FileExists(cache)) {
    DownloadFileMsg cached;
    cached.id = itemId;
    cached.secondTag = MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO;
    cached.localPath = cache;
    cached.isSuccess = true;
    OnDownloadResult(cached, true);
    return;
  }
  if (url.empty()) {
    // Nothing to fetch: the catalogue has no sample for this item.
    ToastOver(SampleFailedText());
    return;
  }
  BeginBusy(loadingText, itemId, MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO);
  StartDownload(1, url, itemId, MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO, cache);
}

void CCataloguePickerWnd::OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) {
  if (!msg || msg->isTaskFinish) return;
  const bool ok = msg->isSuccess && !msg->localPath.empty() && FileExists(msg->localPath);
  if (msg->secondTag == MSG_SRC_SUB_PAGE_SHOW_AVATAR) {
    OnDownloadResult(*msg, ok);
    return;
  }
  // Only the download the picker waits for ends its busy state; a late result of an earlier
  // picker, or of a download already given up, changes nothing.
  if (!_busy || msg->id != _pendingId || msg->secondTag != _pendingTag) return;
  EndBusy();
  OnDownloadResult(*msg, ok);
}

void CCataloguePickerWnd::OnDownloadResult(const DownloadFileMsg& msg, bool ok) {
  if (msg.secondTag != MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO) return;
  if (ok) {
    PlaySample(Wide(msg.id), msg.localPath, false);
  } else {
    ToastOver(SampleFailedText());
  }
}

void CCataloguePickerWnd::PlaySample(const std::wstring& id, const std::wstring& file, bool stop) {
  CContainerUI* tile = FindTile(id);
  auto* play = dynamic_cast<COptionUI*>(Sub(tile, L"opt_play"));
  auto* bars = dynamic_cast<UIMusicWav*>(Sub(tile, L"ctrl_music_wav"));
  if (stop) {
    if (play) play->Selected(false, false);
    if (bars) bars->Stop();
    if (_playingId == id) _playingId.clear();
    return;
  }
  if (!tile) return;
  if (!StartPlayer(Narrow(id), "", file)) return;
  if (play) play->Selected(true, false);
  if (bars) bars->Start();
  _playingId = id;
}

bool CCataloguePickerWnd::StartPlayer(const std::string& text1, const std::string& text2,
                                      const std::wstring& file) {
  QvMediaPlayer& player = QvMediaPlayer::Instance();
  // Its stop note resets whichever tile, panel or page played before.
  player.Stop();
  player.SetCallback(this, text1, text2);
  if (!player.Open(file) || !player.Play()) {
    if (player._callback == this) player._callback = nullptr;
    player.Stop();
    ToastOverMain(L"播放失败!");
    return false;
  }
  if (GetSystemVolume() < 1) TtsNotices::MuteToast(GetHWND());
  return true;
}

void CCataloguePickerWnd::StopPlayer() { QvMediaPlayer::Instance().Stop(); }

int CCataloguePickerWnd::OnStop(const std::string& text1, const std::string& text2, void*) {
  if (!text2.empty()) {
    OnStyleSampleStopped(text1, text2);
  } else {
    PlaySample(Wide(text1), L"", true);
  }
  return -1;
}

void CCataloguePickerWnd::OnStyleSampleStopped(const std::string&, const std::string&) {}

void CCataloguePickerWnd::BeginBusy(const std::wstring& text, const std::string& itemId,
                                    const std::string& secondTag) {
  _busy = true;
  _pendingId = itemId;
  _pendingTag = secondTag;
  const int serial = ++_busySerial;
  if (GetHWND()) TtsNotices::ShowBusy(GetHWND(), text);
  QTimer::singleShot(BusyLimitMs(), _timerContext.get(), [this, serial, secondTag] {
    if (!_busy || serial != _busySerial) return;
    EndBusy();
    DownloadFileMsg failed;
    failed.id = _pendingId;
    failed.secondTag = secondTag;
    OnDownloadResult(failed, false);
  });
}

void CCataloguePickerWnd::EndBusy() {
  _busy = false;
  ++_busySerial;
  if (GetHWND()) TtsNotices::CloseBusy(GetHWND());
}

void CCataloguePickerWnd::ToastOver(const std::wstring& text) {
  if (!text.empty()) TtsNotices::Toast(GetHWND(), text);
}

void CCataloguePickerWnd::ToastOverMain(const std::wstring& text) {
  const auto main = UIMgr::Instance().GetMainWnd();
  TtsNotices::Toast(main && main->GetHWND() ? main->GetHWND() : GetHWND(), text);
}

void CCataloguePickerWnd::StartDownload(int kind, const std::string& url, const std::string& itemId,
                                        const std::string& secondTag,
                                        const std::wstring& localPath) {
  if (const auto& download = PickerServices().download) {
    download(kind, url, itemId, _callerTag, secondTag, localPath);
  }
}

bool CCataloguePickerWnd::FileExists(const std::wstring& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_regular_file(platform::ToFsPath(path), error);
}
