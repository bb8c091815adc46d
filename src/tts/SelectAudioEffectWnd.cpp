/*
 * Shows the sound effects of the catalogue as tiles and returns the id of the one the user takes.
 * GroupRows and FillGroup supply groups and tiles, FindSample gives the address of a sample, and
 * OnUseClicked settles the choice. Open reads that choice after the popup has returned, so it has
 * to be stored before ClosePopup.
 */
#include "tts/SelectAudioEffectWnd.h"

#include "base/GlobalDefine.h"
#include "duilib/UIContainer.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "logic/DataMgr.h"
#include "platform/Unicode.h"
#include "tts/TtsDataSource.h"
#include "ui/EditorWindowOpeners.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

CSelectAudioEffectWnd::CSelectAudioEffectWnd()
    : CCataloguePickerWnd(PickerCatalogue::kAudioEffect, L"选择音效",
                          L"SelectAudioEffectWnd/SelectAudioEffectWnd.xml", L"tile_bgm",
                          MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND) {}

CSelectAudioEffectWnd::~CSelectAudioEffectWnd() = default;

bool CSelectAudioEffectWnd::Open(HWND parent, std::string& effectId) {
  EditorWindowOpeners& openers = UIMgr::EditorOpeners();
  if (!openers.selectAudioEffectWnd.expired()) return false;
  auto wnd = std::make_shared<CSelectAudioEffectWnd>();
  openers.selectAudioEffectWnd = wnd;
  wnd->ShowPopupCentered(parent, 1);
  // Replaces the caller's id in any case; it becomes empty when the window was closed without a
  // choice.
  effectId = platform::WideToUtf8String(wnd->GetSelectedId());
  return true;
}

std::vector<CCataloguePickerWnd::GroupRow> CSelectAudioEffectWnd::GroupRows() const {
  return RowsOf(TtsData().GetCatalogueStore().GetAudioEffectGroups());
}

void CSelectAudioEffectWnd::FillGroup(const std::wstring& groupId) {
  const auto group =
      TtsData().GetCatalogueStore().GetAudioEffectGroup(platform::WideToUtf8String(groupId));
  if (!group) return;
  for (const auto& info : TtsData().GetCatalogueStore().GetAudioEffectInfos(group->itemIds)) {
    // Captured by value below, so the tile's callback does not depend on the loop variable.
    const std::wstring wideId = platform::Utf8ToWideString(info->id);
    AddSampleTile(wideId, L"SelectAudioEffectWnd/tile_item_audioeffect.xml", info->title, false,
                  [this, wideId](CContainerUI* tile) {
                    // The effect picker's selection mark has no handler of its own.
                    BindTileControl(Sub(tile, L"opt_play"), tile, wideId);
                    BindTileControl(Sub(tile, L"btn_use"), tile, wideId);
                    // The mark still carries its tile in the tag and the effect id in the user
                    // data, although no handler is attached.
                    if (CControlUI* sel = Sub(tile, L"opt_sel")) {
                      sel->SetTag(reinterpret_cast<UINT_PTR>(tile));
                      sel->SetUserData(wideId.c_str());
                    }
                  });
  }
}

bool CSelectAudioEffectWnd::FindSample(const std::string& id, std::string& url) const {
  const auto info = TtsData().GetCatalogueStore().GetAudioEffectInfo(id);
  if (!info) return false;
  url = info->path;
  return true;
}

void CSelectAudioEffectWnd::OnUseClicked(const std::wstring& id) {
  const std::string narrow = platform::WideToUtf8String(id);
  // An id missing from the catalogue is ignored: the window stays open and recent use is
  // unchanged.
  if (!TtsData().GetCatalogueStore().GetAudioEffectInfo(narrow)) return;
  _chosenId = id;
  TtsData().GetCatalogueStore().AddRecentUseAudioEffect(narrow);
  ClosePopup(1);
}
