/*
 * Connects the catalogue pickers to the logic manager, the statistics reports and the dialogs
 * through a set of replaceable functions. A table ties each catalogue to its kind and its request,
 * and the default functions look their row up there. PickerServices hands out one shared set that
 * callers may change; a replaced function stays in use until ResetPickerServices puts the defaults
 * back.
 */
#include "tts/CataloguePickerServices.h"

#include "Task/GetClientConfigTask.h"
#include "base/SharedRecords.h"
#include "base/ShellDialogs.h"
#include "logicmgr/LogicMgr.h"
#include "net/DataPostEvents.h"
#include "ui/UIMgr.h"

namespace {

// Each catalogue a picker shows: the kind the logic manager knows it by and its request.
struct CatalogueCalls {
  PickerCatalogue catalogue;
  int32_t kind;
  // A pointer to member, so the table can be constant and the manager is fetched only when a
  // request is made.
  int32_t (LogicMgr::*request)();
};

constexpr CatalogueCalls kCatalogueCalls[] = {
    {PickerCatalogue::kAnchor, GetClientConfigTask::KIND_ANCHOR_LIST, &LogicMgr::GetAnchorList},
    {PickerCatalogue::kBgMusic, GetClientConfigTask::KIND_BG_MUSIC_LIST, &LogicMgr::GetBgMusicList},
    {PickerCatalogue::kAudioEffect, GetClientConfigTask::KIND_AUDIO_EFFECT_LIST,
     &LogicMgr::GetAudioEffectList},
    {PickerCatalogue::kTextTemplate, GetClientConfigTask::KIND_TEXT_TEMPLATE_LIST,
     &LogicMgr::GetTextTemplateList},
};

// A catalogue without a row falls back to the anchor list, so a new enum value needs its own row
// above.
const CatalogueCalls& CallsOf(PickerCatalogue catalogue) {
  for (const CatalogueCalls& calls : kCatalogueCalls) {
    if (calls.catalogue == catalogue) return calls;
  }
  return kCatalogueCalls[0];
}

CataloguePickerServices DefaultServices() {
  CataloguePickerServices services;
  // The number the request returns is dropped; pickers learn of a failure through catalogueFailed.
  services.requestCatalogue = [](PickerCatalogue catalogue) {
    (LogicMgr::Instance().*CallsOf(catalogue).request)();
  };
  services.catalogueFailed = [](PickerCatalogue catalogue, std::wstring& reason) {
    return LogicMgr::Instance().CatalogueFailed(CallsOf(catalogue).kind, reason);
  };
  services.download = [](int kind, const std::string& url, const std::string& itemId,
                         const std::string& callerTag, const std::string& secondTag,
                         const std::wstring& localPath) {
    LogicMgr::Instance().DownloadFile(kind, url, itemId, callerTag, secondTag, localPath);
  };
  // A text template matches none of these, so its preview is not reported.
  services.reportPreview = [](PickerCatalogue catalogue, const std::string& id) {
    if (catalogue == PickerCatalogue::kAnchor) ReportAnchorTest(id);
    if (catalogue == PickerCatalogue::kBgMusic) ReportBgMusicTest(id);
    if (catalogue == PickerCatalogue::kAudioEffect) ReportAudioEffectTest(id);
  };
  services.chooseMusicFile = [](DuiLib::HWND owner, std::wstring& path) {
    const std::vector<FileDialogFilter> filters{
        {L"音频文件(*.mp3;*.m4a;*.aac;*.wav;*.wma;*.ogg;*.m4r;*.flac;*.amr)",
         L"*.mp3;*.m4a;*.aac;*.wav;*.wma;*.ogg;*.m4r;*.flac;*.amr"}};
    return ShowOpenFileDialog(owner, filters, path);
  };
  services.confirmEmotionNotice = [](DuiLib::HWND owner, bool& noMore) {
    MsgBoxParam param;
    param.title = L"温馨提示";
    // "{f 0}" closes the font tag; a stray ">" in its place would swallow the colour tag.
    param.text = L"{f 0}{c #007aff}情绪主播{/c}{c #707070}仅支持转换10分钟以内的文本哦{/c}{/f}";
    param.iconKind = 1;
    param.showCancel = 1;
    param.okText = L"确认";
    param.cancelText = L"取消";
    // Set before the call because the box gets its address; whatever the caller passed in is
    // overwritten.
    noMore = true;
    // Only a result of 0 counts as going on.
    return UIMgr::Instance().ShowMsgBoxEx(param, owner, L"不再提示", &noMore) == 0;
  };
  return services;
}

}  // namespace

CataloguePickerServices& PickerServices() {
  static CataloguePickerServices services = DefaultServices();
  return services;
}

// Assigns into the same object, so references already handed out stay valid and see the defaults.
void ResetPickerServices() { PickerServices() = DefaultServices(); }
