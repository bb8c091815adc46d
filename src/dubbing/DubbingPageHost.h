#pragma once

#include "dubbing/IDubbingPageHost.h"

// The dubbing page's host in the program: the window manager's boxes and toasts on the main
// window, the logic manager's plug-in check and downloads, the store's folders. Pickers and
// the text-to-speech pop-up that the program does not offer yet answer "nothing chosen".
class DubbingPageHost : public IDubbingPageHost {
 public:
  static DubbingPageHost& Instance();

  std::wstring GetStoreTempDir() override;
  std::wstring GetStoreFontDir() override;
  int ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon,
                 bool showCancel) override;
  void ShowToast(const std::wstring& text) override;
  void ShowBusyToast(const std::wstring& text) override;
  void CloseBusyToast() override;
  bool IsBusyToastShown() const override;
  bool ShowTextToAudioWnd(std::string& clipJson) override;
  void ShowSelectBgmWnd(std::string& id, std::wstring& path) override;
  std::wstring GetBgMusicTitle(const std::string& id) override;
  int CheckFFmpegPlugIn() override;
  bool DownloadFile(const std::string& url, const std::wstring& localPath,
                    const std::string& callerTag, const std::string& secondTag) override;
  std::string DownloadUrl(const std::string& path) override;
  void ShowEditingLayout() override;
  void ShowTaskCentreTip() override;
  void ReportEvent(const std::string& event) override;
};

// Lets skins name the page "VideoDubbingPage"; the program calls it once at start-up.
void RegisterVideoDubbingPage();
