#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "duilib/UIButton.h"
#include "duilib/UIEvents.h"
#include "ui/BaseWnd.h"

// What the window sets off; the program's own actions, or a test's.
class IReporterActions {
 public:
  virtual ~IReporterActions() = default;
  // Runs on the upload thread; true when the service took the report.
  virtual bool UploadCrashReport() = 0;
  virtual void RestartClient() = 0;
  // Statistics: once, when the window is made.
  virtual void ReportCrash() = 0;
};

// The reporter's window: asks whether to send the report. Both buttons send it and only OK
// starts the client again; closing from the system menu (or the window manager) sends nothing
// and leaves the crash files where they are.
class CMainFrame : public BaseWnd, public DuiLib::INotifyUI {
 public:
  // Posted by the upload thread when it is done; wParam 0 asks for the restart.
  static constexpr DuiLib::UINT kMsgUploadFinished = DuiLib::WM_USER + 200;
  static constexpr int kWidth = 378;
  static constexpr int kHeight = 238;

  explicit CMainFrame(IReporterActions& actions);
  ~CMainFrame() override;

  // Builds the window from "Bravek.xml", centres and shows it; false when the skin is missing.
  bool CreateFrame();

  DuiLib::LPCTSTR GetWindowClassName() const override { return L"BravekMainFrame"; }
  DuiLib::UINT GetClassStyle() const override { return kClassStyleDoubleClicks; }
  DuiLib::LRESULT HandleMessage(DuiLib::UINT uMsg, DuiLib::WPARAM wParam,
                                DuiLib::LPARAM lParam) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  bool IsBusy() const { return _busy.load(); }

 protected:
  DuiLib::LRESULT OnCreate(DuiLib::UINT, DuiLib::WPARAM, DuiLib::LPARAM, bool& handled) override;
  DuiLib::LRESULT OnSysCommand(DuiLib::UINT uMsg, DuiLib::WPARAM wParam, DuiLib::LPARAM lParam,
                               bool& handled) override;

 private:
  static constexpr DuiLib::UINT kClassStyleDoubleClicks = 0x0008;

  void StartUpload(bool restart);
  void OnUploadFinished(bool restart);

  IReporterActions& _actions;
  DuiLib::CButtonUI* _btnClose = nullptr;
  DuiLib::CButtonUI* _btnOk = nullptr;
  // Set on the UI thread before the upload thread starts, so a second click cannot start a
  // second upload; read by the UI thread only after the thread has posted its end.
  std::atomic<bool> _busy{false};
  std::thread _uploadThread;
};
