#include "dubbing/DubbingPageHost.h"

#include "Task/DownloadFileMsg.h"
#include "Task/InstallFFmpegPlugInTask.h"
#include "base/AppPaths.h"
#include "base/Logger.h"
#include "dubbing/DubbingTimeAxisPrompts.h"
#include "dubbing/PageVideoDubbing.h"
#include "logic/DataMgr.h"
#include "logicmgr/LogicMgr.h"
#include "net/DataPostEvents.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/ShowToastWnd.h"
#include "ui/UIMgr.h"

DubbingPageHost& DubbingPageHost::Instance() {
  static DubbingPageHost host;
  return host;
}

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
  // The pop-up for spoken clips is not part of this build yet: the clip stays as it was.
  (void)clipJson;
  LOG_ERROR(L"the text-to-speech pop-up for dubbing clips is not available");
  return false;
}

void DubbingPageHost::ShowSelectBgmWnd(std::string& id, std::wstring& path) {
  // No music picker in this build: nothing chosen.
  id.clear();
  (void)path;
}

std::wstring DubbingPageHost::GetBgMusicTitle(const std::string& id) {
  auto info = DataMgr::Instance().GetCatalogueStore().GetBgMusicInfo(id);
  return info ? info->title : std::wstring();
}

int DubbingPageHost::CheckFFmpegPlugIn() { return LogicMgr::Instance().CheckFFmpegPlugIn(); }

bool DubbingPageHost::DownloadFile(const std::string& url, const std::wstring& localPath,
                                   const std::string& callerTag, const std::string& secondTag) {
  return LogicMgr::Instance().DownloadFile(DOWNLOAD_KIND_ANY, url, "", callerTag, secondTag,
                                           localPath) > 0;
}

std::string DubbingPageHost::DownloadUrl(const std::string& path) {
  // The download server's address as the plug-in install reads it from the settings.
  std::string server = InstallFFmpegPlugInTask::DefaultArchiveUrl();
  const std::string suffix = kFFmpegArchivePath;
  if (server.size() >= suffix.size() &&
      server.compare(server.size() - suffix.size(), suffix.size(), suffix) == 0)
    server.resize(server.size() - suffix.size());
  return server + path;
}

void DubbingPageHost::ShowEditingLayout() {
  // The main window switches its layout itself when it shows this page with a video.
}

void DubbingPageHost::ShowTaskCentreTip() {}

void DubbingPageHost::ReportEvent(const std::string& event) {
  PostNamedEvent(event, Json::Value(Json::objectValue));
}

void RegisterVideoDubbingPage() {
  CustomCtrlBuildCallback::Instance()->SetCreator(L"VideoDubbingPage", []() -> DuiLib::CControlUI* {
    auto* page = new CPageVideoDubbing(&DubbingPageHost::Instance());
    page->SetTimeAxisPrompts(&CDubbingTimeAxisPrompts::Instance());
    return page;
  });
}
