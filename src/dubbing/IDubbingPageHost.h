#pragma once

#include <json/value.h>

#include <string>

// What the dubbing page asks of the program beyond its page base: the store's folders, the
// window manager's message boxes, toasts and pickers, the logic's downloads and plug-in check,
// and the main window's layout. The program gives the real ones; tests answer from a script.
class IDubbingPageHost {
 public:
  virtual ~IDubbingPageHost() = default;

  virtual std::wstring GetStoreTempDir() = 0;
  virtual std::wstring GetStoreFontDir() = 0;

  // A modal message box: 0 OK, anything else not OK. icon 1 error, 2 question.
  virtual int ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon,
                         bool showCancel) = 0;
  // A short toast on the main window.
  virtual void ShowToast(const std::wstring& text) = 0;
  // The busy toast of the main window, which keeps it disabled until closed; a second call
  // replaces its text.
  virtual void ShowBusyToast(const std::wstring& text) = 0;
  virtual void CloseBusyToast() = 0;
  virtual bool IsBusyToastShown() const = 0;

  // The text-to-speech pop-up for a clip: edits the clip JSON in place. False when it could
  // not be shown (the clip stays as it was).
  virtual bool ShowTextToAudioWnd(std::string& clipJson) = 0;
  // The background-music picker: id in and out ("NULL" for none, empty when cancelled) and the
  // local file of the choice.
  virtual void ShowSelectBgmWnd(std::string& id, std::wstring& path) = 0;
  // The title of a catalogue music; empty when unknown.
  virtual std::wstring GetBgMusicTitle(const std::string& id) = 0;

  // 0 when the media plug-in is ready; otherwise its install flow has told the user.
  virtual int CheckFFmpegPlugIn() = 0;
  // A download whose result comes back to CPageVideoDubbing::OnDownloadFile with both tags.
  virtual bool DownloadFile(const std::string& url, const std::wstring& localPath,
                            const std::string& callerTag, const std::string& secondTag) = 0;
  // The full address of a path on the download server.
  virtual std::string DownloadUrl(const std::string& path) = 0;

  // The main window shows the editing layout (navigation hidden, the way back and the task
  // list shown); the export's hand-over shows its pointer to the task list.
  virtual void ShowEditingLayout() = 0;
  virtual void ShowTaskCentreTip() = 0;

  virtual void ReportEvent(const std::string& event) = 0;
};
