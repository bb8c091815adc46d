/*
 * Connects the dubbing page to the rest of the program: windows and toasts go through UIMgr,
 * downloads and the plug-in check through LogicMgr, music titles through DataMgr. The main window
 * is looked up anew on each call and may be missing, in which case the toast and layout methods
 * that need it do nothing. RegisterVideoDubbingPage ties it together by registering a maker that
 * gives each new page this host.
 */
#include "dubbing/DubbingPageHost.h"

#include "Task/DownloadFileMsg.h"
#include "Task/InstallFFmpegPlugInTask.h"
#include "base/AppPaths.h"
#include "base/Encoding.h"
#include "base/Logger.h"
#include "dubbing/DubbingTimeAxisPrompts.h"
#include "dubbing/PageVideoDubbing.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "net/DataPostEvents.h"
#include "ui/PageKind.h"
#include "ui/PageRegistry.h"
#include "ui/ShowToastWnd.h"
#include "ui/UIMgr.h"

DubbingPageHost& DubbingPageHost::Instance() {
  static DubbingPageHost host;
  return host;
}

// The leading :: is needed here and in the next method: without it the name would mean the method
// itself, which would call itself without end.
std::wstring DubbingPageHost::GetStoreTempDir() { return ::GetStoreTempDir(); }

std::wstring DubbingPageHost::GetStoreFontDir() { return ::GetStoreFontDir(); }

int DubbingPageHost::ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon,
                                bool showCancel) {
  return UIMgr::Instance().ShowMsgBox(title, text, icon, showCancel ? 1 : 0);
}

void DubbingPageHost::ShowToast(const std::wstring& text) {
  UIMgr::Instance().ShowToast(text, "", nullptr, 0);
}

void DubbingPageHost::ShowBusyToast(const std::wstring& text) {
  std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd();
  if (!main) return;
  // A toast that is already up only gets the new text, so repeated progress messages do not open
  // one toast after another.
  if (CShowToastWnd* toast = main->GetToast()) {
    toast->SetTipText(text);
    return;
  }
  main->ShowBusyToast(text);
}

void DubbingPageHost::CloseBusyToast() {
  if (std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd()) main->HideBusyToast();
}

bool DubbingPageHost::IsBusyToastShown() const {
  std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd();
  return main && main->GetToast() != nullptr;
}

bool DubbingPageHost::ShowTextToAudioWnd(std::string& clipJson) {
  std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd();
  // False while the program has no pop-up for spoken clips: the clip then stays as it was.
  return UIMgr::Instance().ShowTextToAudioWnd(clipJson, main ? main->GetHWND() : nullptr);
}

void DubbingPageHost::ShowSelectBgmWnd(std::string& id, std::wstring& path) {
  std::wstring wideId = Utf8ToWide(id);
  // A picker the program does not have chooses nothing.
  if (!UIMgr::Instance().ShowSelectBgmWnd(wideId, 2, path)) wideId.clear();
  // The id is input and result at once. It is written back in either case, so after a false answer
  // the caller holds an empty id and not its earlier one.
  id = WideToUtf8(wideId);
}

std::wstring DubbingPageHost::GetBgMusicTitle(const std::string& id) {
  // An id the catalogue does not know gives an empty title.
  auto info = DataMgr::Instance().GetCatalogueStore().GetBgMusicInfo(id);
  return info ? info->title : std::wstring();
}

int DubbingPageHost::CheckFFmpegPlugIn() { return LogicMgr::Instance().CheckFFmpegPlugIn(); }

bool DubbingPageHost::DownloadFile(const std::string& url, const std::wstring& localPath,
                                   const std::string& callerTag, const std::string& secondTag) {
  // Only a result above 0 counts as success; 0 and negative results become false.
  return LogicMgr::Instance().DownloadFile(DOWNLOAD_KIND_ANY, url, "", callerTag, secondTag,
                                           localPath) > 0;
}

std::string DubbingPageHost::DownloadUrl(const std::string& path) {
  // The download server's address as the plug-in install reads it from the settings.
  std::string server = InstallFFmpegPlugInTask::DefaultArchiveUrl();
  // Cutting the archive's own path off the end leaves the server part, to which the wanted path is
  // added. An address that does not end this way is used whole. The size is compared first because
  // the unsigned subtraction would otherwise wrap and compare would throw std::out_of_range.
  const std::string suffix = kFFmpegArchivePath;
  if (server.size() >= suffix.size() &&
      server.compare(server.size() - suffix.size(), suffix.size(), suffix) == 0)
    server.resize(server.size() - suffix.size());
  return server + path;
}

namespace {

// Null when there is no main window or no control of that name, so callers test the result. The
// control belongs to the window: look it up for each use instead of keeping the pointer.
DuiLib::CControlUI* MainWndControl(const wchar_t* name) {
  std::shared_ptr<BaseWnd> main = UIMgr::Instance().GetMainWnd();
  return main ? main->GetPaintManager().FindControl(name) : nullptr;
}

}  // namespace

void DubbingPageHost::ShowEditingLayout() {
  if (DuiLib::CControlUI* nav = MainWndControl(L"ver_navigate")) nav->SetVisible(false);
  // Each control is tested on its own, so one missing from the window's layout does not keep the
  // others from being shown.
  for (const wchar_t* name :
       {L"ctrl_return_space", L"btn_return1", L"ctrl_go_taskcenter_space", L"hor_go_taskcenter"})
    if (DuiLib::CControlUI* c = MainWndControl(name)) c->SetVisible(true);
}

void DubbingPageHost::ShowTaskCentreTip() {
  if (DuiLib::CControlUI* tip = MainWndControl(L"ctrl_go_taskcenter_tip")) tip->SetVisible(true);
}

void DubbingPageHost::ReportEvent(const std::string& event) {
  // The event is sent by name with an empty object, as it has no fields of its own.
  PostNamedEvent(event, Json::Value(Json::objectValue));
}

void RegisterVideoDubbingPage() {
  // The maker runs when a page is wanted, not at registration. Each run creates a new page, but
  // all of them share one host and one prompts object, and the prompts are set before the page is
  // handed out.
  PageRegistry::Register(PAGE_KIND_VIDEO_DUBBING, []() -> DuiLib::CControlUI* {
    auto* page = new CPageVideoDubbing(&DubbingPageHost::Instance());
    page->SetTimeAxisPrompts(&CDubbingTimeAxisPrompts::Instance());
    return page;
  });
}
