/*
 * Lets the user pick a voice, or one emotion of a voice, and hands the result back through the
 * string given to Open. GroupRows and FillGroup turn the catalogue into groups and tiles, and a
 * click on a tile leads either to OnUseClicked or to the emotion panel. The panel keeps its voice
 * id in its own user data, which preview and use read back. Portraits and samples that had to be
 * fetched arrive in OnDownloadResult. Both ways of choosing set _chosenId before closing the
 * popup, because Open reads it afterwards.
 */
#include "tts/SelectAnchorWnd.h"

#include "Task/DownloadFileMsg.h"
#include "base/AppPaths.h"
#include "base/GlobalDefine.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UIText.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "media/QvMediaPlayer.h"
#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "tts/TtsDataSource.h"
#include "tts/TtsNotices.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"
#include "ui/UIMusicWav.h"

using namespace DuiLib;

namespace {

CatalogueStore& Catalogue() { return TtsData().GetCatalogueStore(); }

// The voice part of an id: "12_3" gives "12". Without an underscore find returns npos, so "12"
// stays "12" and an empty id stays empty.
std::wstring BaseId(const std::wstring& id) { return id.substr(0, id.find(L'_')); }

}  // namespace

CSelectAnchorWnd::CSelectAnchorWnd()
    : CCataloguePickerWnd(PickerCatalogue::kAnchor, L"选择主播",
                          L"SelectAnchorWnd/SelectAnchorWnd.xml", L"tile_anchor",
                          MSG_SRC_PAGE_SELECT_ANCHOR_WND) {}

CSelectAnchorWnd::~CSelectAnchorWnd() = default;

void CSelectAnchorWnd::InitWindow() {
  // Found before any tile exists: every tile has an "opt_play" of its own.
  _stylePlay = dynamic_cast<COptionUI*>(_pm.FindControl(L"opt_play"));
  _stylePanel = _pm.FindControl(L"ver_sel_anchor_style");
  _styleOptions = dynamic_cast<CContainerUI*>(_pm.FindControl(L"tile_anchor_style"));
  CCataloguePickerWnd::InitWindow();
}

bool CSelectAnchorWnd::Open(std::string& voiceId, int mode, HWND parent) {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  // The opener entry does not own the window, so it expires by itself once the last owner lets go,
  // and the next call can open a new picker.
  if (!openers.selectAnchorWnd.expired()) return false;
  auto wnd = std::make_shared<CSelectAnchorWnd>();
  wnd->SetSelectedId(platform::Utf8ToWideString(voiceId));
  wnd->SetMode(mode);
  openers.selectAnchorWnd = wnd;
  wnd->ShowPopupCentered(parent, 1);
  // Read once the popup call has returned; the incoming id is overwritten even when nothing was
  // chosen.
  voiceId = platform::WideToUtf8String(wnd->GetSelectedId());
  return true;
}

std::vector<CCataloguePickerWnd::GroupRow> CSelectAnchorWnd::GroupRows() const {
  std::vector<GroupRow> rows;
  for (const auto& group : Catalogue().GetAnchorGroups()) {
    // Null entries are skipped. A group without voices still gets a row, with its last field set
    // to true.
    if (group) {
      rows.push_back({platform::Utf8ToWideString(group->id), group->title, group->isNew,
                      group->anchorIds.empty()});
    }
  }
  return RecentFirst(std::move(rows));
}

void CSelectAnchorWnd::FillGroup(const std::wstring& groupId) {
  const auto group = Catalogue().GetAnchorGroup(platform::WideToUtf8String(groupId));
  if (!group) return;
  // Must be set before the first AddTile, since DecorateTile builds the cache path of each
  // portrait from it.
  _portraitFolder = GetStoreImageDir();
  for (const auto& info : Catalogue().GetAnchorInfos(group->anchorIds)) AddTile(info);
}

// The lambda holds its own shared pointer to the voice, so the record outlives this call however
// late the tile is decorated.
void CSelectAnchorWnd::AddTile(const std::shared_ptr<AnchorInfo>& info) {
  AppendTile(platform::Utf8ToWideString(info->id), L"SelectAnchorWnd/tile_item_anchor.xml",
             [this, info](CContainerUI* tile) { DecorateTile(tile, *info); });
}

void CSelectAnchorWnd::DecorateTile(CContainerUI* tile, const AnchorInfo& info) {
  const std::wstring id = platform::Utf8ToWideString(info.id);
  if (!info.portrait.empty()) {
    if (CControlUI* icon = Sub(tile, L"ctrl_icon")) {
      // The URL is kept on the icon whether or not the picture is cached: OnDownloadResult finds
      // the icons to fill by comparing this text with the URL of the finished download.
      icon->SetUserData(platform::Utf8ToWideString(info.portrait).c_str());
      const std::wstring cache = LogicMgr::GetCachePathIn(_portraitFolder, L".jpg", info.portrait);
      if (FileExists(cache)) {
        icon->SetBkImage(cache.c_str());
      } else {
        StartDownload(0, info.portrait, info.id, MSG_SRC_SUB_PAGE_SHOW_AVATAR, cache);
      }
    }
  }
  if (CControlUI* hot = Sub(tile, L"ctrl_hot")) hot->SetVisible(info.isHot);
  if (CControlUI* name = Sub(tile, L"lbl_name")) name->SetText(info.title.c_str());
  if (!info.describe2.empty()) {
    if (CControlUI* intro = Sub(tile, L"lbl_intro")) {
      intro->SetText(info.describe2.c_str());
      intro->SetVisible(true);
    }
    if (CControlUI* space = Sub(tile, L"ctrl_intrl_space")) space->SetVisible(true);
  }
  if (CControlUI* title = Sub(tile, L"lbl_title")) title->SetText(info.describe.c_str());
  // A voice with styles gets one more bound button, "btn_sel_style", which OnTileNotify handles
  // itself.
  const bool styled = !info.styles.empty();
  for (const wchar_t* name : {L"opt_play", L"btn_use", L"opt_sel"}) {
    BindTileControl(Sub(tile, name), tile, id);
  }
  if (styled) BindTileControl(Sub(tile, L"btn_sel_style"), tile, id);
  // Tiles are rebuilt when a group is filled, so the one whose sample is still playing gets its
  // pressed button and moving bars back. The false argument keeps Selected from raising a change
  // event that would look like a click.
  if (id == _playingId) {
    if (auto* play = dynamic_cast<COptionUI*>(Sub(tile, L"opt_play"))) play->Selected(true, false);
    if (auto* bars = dynamic_cast<UIMusicWav*>(Sub(tile, L"ctrl_music_wav"))) bars->Start();
  }
  // A styled voice swaps its use button for the style button, so that the choice goes through the
  // panel and includes an emotion.
  if (styled) {
    if (CControlUI* use = Sub(tile, L"btn_use")) use->SetVisible(false);
    if (CControlUI* style = Sub(tile, L"btn_sel_style")) style->SetVisible(true);
  }
  // The selected id may carry a style: with "12_3" selected, the tile of voice "12" gets the mark.
  if (BaseId(_selectedId) == id) {
    if (auto* sel = dynamic_cast<COptionUI*>(Sub(tile, L"opt_sel"))) sel->Selected(true, false);
  }
  // Has to come after the hot badge was set from isHot above, because here the tip takes its
  // place.
  if (_mode == 1 && info.isType != 0) {
    if (CControlUI* tip = Sub(tile, L"ctrl_disable_tip")) tip->SetVisible(true);
    if (CControlUI* hot = Sub(tile, L"ctrl_hot")) hot->SetVisible(false);
  }
}

// The check for an empty tile id matters while nothing is selected: BaseId of an empty selection
// is empty too and would otherwise match it.
bool CSelectAnchorWnd::IsCurrentTile(const std::wstring& tileId) const {
  // The voice an emotion belongs to.
  return !tileId.empty() && BaseId(_selectedId) == tileId;
}

bool CSelectAnchorWnd::FindSample(const std::string& id, std::string& url) const {
  const auto info = Catalogue().GetAnchorInfo(id);
  if (!info) return false;
  url = info->path;
  return true;
}

bool CSelectAnchorWnd::OnTileNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  // Takes just the style button's click, and that only while the window is not busy; other
  // notifications go on to the base class.
  if (!IsBusy() && msg->sType == DUI_MSGTYPE_CLICK && msg->pSender->GetName() == L"btn_sel_style") {
    ShowStylePanel(msg->pSender->GetUserData().GetData(), true);
    return true;
  }
  return CCataloguePickerWnd::OnTileNotify(param);
}

// An id the catalogue does not know leaves the window open with nothing chosen. A known one is
// handed back as the plain voice id, without a style part.
void CSelectAnchorWnd::OnUseClicked(const std::wstring& id) {
  if (!Catalogue().GetAnchorInfo(platform::WideToUtf8String(id))) return;
  _chosenId = id;
  TtsData().GetCatalogueStore().AddRecentUseAnchor(platform::WideToUtf8String(id));
  ClosePopup(1);
}

void CSelectAnchorWnd::ShowStylePanel(const std::wstring& voiceId, bool open) {
  CControlUI* panel = _stylePanel;
  auto* options = _styleOptions;
  if (!panel || !options) return;
  // Closing ignores voiceId. The sample is stopped first, and the user data is emptied so that the
  // hidden panel no longer stands for a voice.
  if (!open) {
    if (_isStylePlaying) PlayStyleSample(L"", L"", L"", true);
    panel->SetVisible(false);
    panel->SetUserData(L"");
    return;
  }
  const auto info = Catalogue().GetAnchorInfo(platform::WideToUtf8String(voiceId));
  if (!info) return;
  // A voice sample started from a tile ends here, before the panel offers samples of its own.
  if (!_playingId.empty()) {
    StopPlayer();
    _playingId.clear();
  }
  panel->SetUserData(platform::Utf8ToWideString(info->id).c_str());
  panel->SetVisible(true);
  if (CControlUI* icon = Sub(panel, L"ctrl_icon_90")) {
    // Cleared first, or the portrait of the voice shown before would remain when this one has none
    // or its file is not cached yet. In the latter case the URL stored below lets OnDownloadResult
    // fill it in later.
    icon->SetBkImage(L"");
    if (!info->portrait.empty()) {
      icon->SetUserData(platform::Utf8ToWideString(info->portrait).c_str());
      const std::wstring cache = LogicMgr::GetImageCachePath(L".jpg", info->portrait);
      if (FileExists(cache)) icon->SetBkImage(cache.c_str());
    }
  }
  if (CControlUI* name = Sub(panel, L"lbl_name")) name->SetText(info->title.c_str());
  if (auto* intro = dynamic_cast<CLabelUI*>(Sub(panel, L"text_intro"))) {
    // The label starts at a height of 50 and then takes the measured height of its new text; if
    // measuring yields nothing, the 50 stands.
    intro->SetFixedHeight(50);
    intro->SetText(info->describe3.c_str());
    const SIZE size = intro->GetTextSize();
    if (size.cy > 0) intro->SetFixedHeight(static_cast<int>(size.cy));
  }
  // The options belong to one voice, so those of the previous one go before the new ones are
  // added.
  options->RemoveAll();
  bool first = true;
  for (const auto& style : info->styles) {
    if (!style) continue;
    auto* option = new COptionUI;
    option->SetAttribute(L"selectedbkimage", L"SelectAnchorWnd/bk_face.png");
    const std::wstring image =
        L"file='" + platform::Utf8ToWideString(style->faceImage) + L"' dest='10,0,60,50'";
    option->SetAttribute(L"normalimage", image.c_str());
    option->SetAttribute(L"width", L"70");
    option->SetAttribute(L"height", L"74");
    option->SetAttribute(L"text", style->emotion.c_str());
    option->SetAttribute(L"textpadding", L"0,53,0,0");
    option->SetAttribute(L"align", L"center");
    option->SetAttribute(L"valign", L"top");
    option->SetAttribute(L"xmltextcolor", L"TRANS_COLOR_02");
    option->SetAttribute(L"font", L"0");
    option->SetAttribute(L"group", L"anchor_style");
    // The first style that is not null starts out selected: with null, A and B in the list, that
    // is A. Preview and use therefore have an emotion at once.
    if (first) option->SetAttribute(L"selected", L"true");
    first = false;
    // SelectedStyleId and OnStyleOptionNotify read the style id back from here.
    option->SetUserData(platform::Utf8ToWideString(style->id).c_str());
    option->OnNotify += MakeDelegate(this, &CSelectAnchorWnd::OnStyleOptionNotify);
    options->Add(option);
  }
}

// Gives the id stored on the selected option, or an empty string when the panel has no options or
// none is selected. Callers take empty as "no emotion chosen" and ask for one.
std::wstring CSelectAnchorWnd::SelectedStyleId() const {
  auto* options = _styleOptions;
  if (!options) return {};
  for (int i = 0; i < options->GetCount(); ++i) {
    auto* option = dynamic_cast<COptionUI*>(options->GetItemAt(i));
    if (option && option->IsSelected()) return option->GetUserData().GetData();
  }
  return {};
}

void CSelectAnchorWnd::OnPickerNotify(const std::wstring& name, const std::wstring& type) {
  if (IsBusy()) return;
  CControlUI* panel = _stylePanel;
  if (type == DUI_MSGTYPE_CLICK && (name == L"btn_close_anchor_style" || name == L"btn_cancel")) {
    ShowStylePanel(panel ? std::wstring(panel->GetUserData().GetData()) : L"", false);
  } else if (type == DUI_MSGTYPE_CLICK && name == L"btn_use_ex") {
    UseStyle();
  } else if (type == DUI_MSGTYPE_SELECTCHANGED && name == L"opt_play") {
    PreviewStyle();
  }
}

// Works as a toggle: while an emotion sample plays, the button stops it; otherwise the selected
// emotion is played, from disk or after a download.
void CSelectAnchorWnd::PreviewStyle() {
  auto* play = _stylePlay;
  CControlUI* panel = _stylePanel;
  if (!play || !panel) return;
  if (_isStylePlaying) {
    PlayStyleSample(L"", L"", L"", true);
    return;
  }
  const std::wstring styleId = SelectedStyleId();
  if (styleId.empty()) {
    // The click has already pressed the button, so it is released again, without an event that
    // would lead back into this method.
    play->Selected(false, false);
    TtsNotices::Toast(GetHWND(), L"请选择情绪");
    return;
  }
  const std::string voiceId = platform::WideToUtf8String(panel->GetUserData().GetData());
  const auto style = Catalogue().GetAnchorStyleInfo(voiceId, platform::WideToUtf8String(styleId));
  // Shows playback only: set again once the sample really plays.
  play->Selected(false, false);
  if (!style) return;
  if (const auto& report = PickerServices().reportPreview) report(_catalogue, style->id);
  // Voice and style travel as one id, such as "12_3", which OnDownloadResult takes apart again.
  PlayOrFetchSample(voiceId + "_" + style->id, style->path, L"正在加载主播情绪试听声音...");
}

// Choosing another emotion while a sample plays switches to the new one's sample. With nothing
// playing, the click just moves the selection. The IsSelected test drops the event of an option
// that is being deselected.
bool CSelectAnchorWnd::OnStyleOptionNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  auto* option = dynamic_cast<COptionUI*>(msg->pSender);
  if (IsBusy() || msg->sType != DUI_MSGTYPE_SELECTCHANGED || !option || !option->IsSelected() ||
      !_isStylePlaying) {
    return true;
  }
  CControlUI* panel = _stylePanel;
  const std::string voiceId =
      panel ? platform::WideToUtf8String(panel->GetUserData().GetData()) : "";
  const auto style = Catalogue().GetAnchorStyleInfo(
      voiceId, platform::WideToUtf8String(option->GetUserData().GetData()));
  if (!style) return true;
  if (const auto& report = PickerServices().reportPreview) report(_catalogue, style->id);
  PlayOrFetchSample(voiceId + "_" + style->id, style->path, L"正在加载主播情绪试听声音...");
  return true;
}

void CSelectAnchorWnd::PlayStyleSample(const std::wstring& styleId, const std::wstring& file,
                                       const std::wstring& voiceId, bool stop) {
  auto* play = _stylePlay;
  if (stop) {
    if (!_isStylePlaying) return;
    // Lowered before the player is stopped, so a stop report arriving meanwhile finds nothing left
    // to do in OnStyleSampleStopped.
    _isStylePlaying = false;
    if (play) play->Selected(false, false);
    QvMediaPlayer& player = QvMediaPlayer::Instance();
    // The player is shared by the whole program; it is stopped only while this window is its
    // callback, so that playback started elsewhere goes on.
    if (player._callback == this) player.Stop();
    return;
  }
  // Stays false until StartPlayer has succeeded. A failed start thus leaves the button released
  // and the state at "not playing".
  _isStylePlaying = false;
  if (!StartPlayer(platform::WideToUtf8String(voiceId), platform::WideToUtf8String(styleId),
                   file)) {
    if (play) play->Selected(false, false);
    return;
  }
  if (play) play->Selected(true, false);
  _isStylePlaying = true;
}

// The ids are not needed: one emotion sample at most is tracked, by the flag alone.
void CSelectAnchorWnd::OnStyleSampleStopped(const std::string&, const std::string&) {
  if (!_isStylePlaying) return;
  _isStylePlaying = false;
  if (auto* play = _stylePlay) play->Selected(false, false);
}

void CSelectAnchorWnd::OnDownloadResult(const DownloadFileMsg& msg, bool ok) {
  // Portraits are matched by URL, not by voice: the group may have changed since the download
  // began, and the same picture can be on a tile and in the panel. A failed one leaves the icon as
  // it is, without a message.
  if (msg.secondTag == MSG_SRC_SUB_PAGE_SHOW_AVATAR) {
    if (!msg.isSuccess || msg.localPath.empty()) return;
    const std::wstring url = platform::Utf8ToWideString(msg.url);
    if (CControlUI* panel = _stylePanel) {
      CControlUI* icon = Sub(panel, L"ctrl_icon_90");
      if (icon && icon->GetUserData() == url.c_str()) icon->SetBkImage(msg.localPath.c_str());
    }
    for (int i = 0; _groupView && i < _groupView->GetCount(); ++i) {
      CControlUI* icon = Sub(_groupView->GetItemAt(i), L"ctrl_icon");
      if (icon && icon->GetUserData() == url.c_str()) icon->SetBkImage(msg.localPath.c_str());
    }
    return;
  }
  if (msg.secondTag != MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO) return;
  const std::wstring id = platform::Utf8ToWideString(msg.id);
  // The underscore tells the two kinds of sample apart: "12" is a voice sample and goes to the
  // base class, "12_3" an emotion sample handled here.
  const std::size_t split = id.find(L'_');
  if (split == std::wstring::npos) {
    CCataloguePickerWnd::OnDownloadResult(msg, ok);
    return;
  }
  const std::wstring voiceId = id.substr(0, split);
  std::wstring styleId = id.substr(split + 1);
  // Anything after a second underscore is dropped: "12_3_7" gives voice "12" and style "3".
  styleId = styleId.substr(0, styleId.find(L'_'));
  if (ok) {
    PlayStyleSample(styleId, msg.localPath, voiceId, false);
  } else {
    if (auto* play = _stylePlay) {
      play->Selected(false, false);
    }
    TtsNotices::Toast(GetHWND(), L"试听主播情绪声音失败!");
  }
}

void CSelectAnchorWnd::UseStyle() {
  CControlUI* panel = _stylePanel;
  if (!panel) return;
  const std::wstring voiceId = panel->GetUserData().GetData();
  const std::wstring styleId = SelectedStyleId();
  if (styleId.empty()) {
    TtsNotices::Toast(GetHWND(), L"请选择情绪");
    return;
  }
  const auto info = Catalogue().GetAnchorInfo(platform::WideToUtf8String(voiceId));
  if (!info) return;
  if (_mode == 1 && info->isType != 0) {
    const std::wstring ini = GetConfigDir() + L"config.ini";
    // Asks as long as the stored value is 0 or missing. Without a confirm hook the answer counts
    // as yes.
    if (platform::GetPrivateProfileInt(L"Param", L"weiruantip", 0, ini) == 0) {
      bool noMore = true;
      const auto& confirm = PickerServices().confirmEmotionNotice;
      const bool goOn = !confirm || confirm(GetHWND(), noMore);
      // Stored before the answer is looked at, so the notice can be silenced even when the user
      // declines this time.
      if (noMore) platform::WritePrivateProfileString(L"Param", L"weiruantip", L"1", ini);
      if (!goOn) return;
    }
  }
  // Closing empties the panel's user data, which is why voiceId was copied out of it above.
  ShowStylePanel(voiceId, false);
  _chosenId = voiceId + L"_" + styleId;
  // Recent use is kept per voice: the style is part of the result but not of this record.
  TtsData().GetCatalogueStore().AddRecentUseAnchor(platform::WideToUtf8String(voiceId));
  ClosePopup(1);
}
