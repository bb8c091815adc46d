#pragma once

#include "dubbing/IDubbingPageHost.h"

// The dubbing page's host in the program: the window manager's boxes and toasts on the main
// window, the logic manager's plug-in check and downloads, the store's folders, the music
// picker and the text-to-speech pop-up of the window manager.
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

// Puts the page into the main window's page table (tool 4); the program calls it once at
// start-up, before the main window is built.
void RegisterVideoDubbingPage();
