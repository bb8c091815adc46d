#pragma once

#include <QString>

#include <gtest/gtest.h>
#include <json/reader.h>

#include <cstdlib>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "duilib/TestWindow.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UITabLayout.h"
#include "platform/FileDialogs.h"
#include "platform/Unicode.h"
#include "support/FakeDialogs.h"
#include "support/TempFolder.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageBody.h"
#include "ui/PageShell.h"
#include "ui/PageTaskHandOver.h"

namespace page_test {

// Keeps a test program's settings and output in a folder of its own; registered once per
// program.
class PageEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    _home = std::make_unique<testing_support::TempFolder>();
    setenv("XDG_DATA_HOME", _home->Utf8("data").c_str(), 1);
    setenv("HOME", _home->str().c_str(), 1);
  }
  void TearDown() override { _home.reset(); }

 private:
  std::unique_ptr<testing_support::TempFolder> _home;
};

// The program's skins for one test; the other tests of the program read skins of their own.
class ScopedPageSkins {
 public:
  ScopedPageSkins() {
    DuiLib::CPaintManagerUI::SetResourcePath(QString(QV_SKIN_DIR).toStdWString().c_str());
    DuiLib::CPaintManagerUI::SetResourceZipBaseDepth(L"QvAudio");
    DuiLib::CPaintManagerUI::SetXmlTextPath(L"TextCode.xml");
    DuiLib::CPaintManagerUI::SetXmlColorPath(L"Color.xml");
  }
  ~ScopedPageSkins() { DuiLib::CPaintManagerUI::Term(); }
};

// A tool page built on the base alone, with a preview range a test may narrow.
class TestPage : public CPageBody {
 public:
  int64_t GetPlayStartTime() override {
    return startMs >= 0 ? startMs : CPageBody::GetPlayStartTime();
  }
  int64_t GetPlayEndTime() override { return endMs >= 0 ? endMs : CPageBody::GetPlayEndTime(); }
  // Converts every row that is not queued or converting yet: a second press starts nothing
  // twice. Here the "conversion" is the media information; a file without any length is no
  // media and fails.
  bool OnStart(void* param) override {
    const auto* msg = static_cast<const DuiLib::TNotifyUI*>(param);
    if (msg == nullptr || msg->sType != L"click") return true;
    for (const ToolFileInfoPtr& record : GetFileRecords()) {
      if (record->status == 2 || record->status == 3) continue;
      Json::Value params(Json::objectValue);
      params["input"] = platform::WideToUtf8String(record->filePath);
      params["getcover"] = false;
      const int64_t id = StartPageTask(FFMPEG_FUNC_GET_MEDIA_INFO, params, true, Json::Value());
      if (id < 0) continue;
      converting[id] = record;
      record->status = 3;
      UpdateFileItemStatus(record);
      ++started;
    }
    return true;
  }
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override {
    CPageBody::OnTaskResult(msg);
    if (!msg || !msg->isResult) return;
    ++results;
    const auto it = converting.find(msg->taskId);
    if (it == converting.end()) return;
    const ToolFileInfoPtr record = it->second;
    converting.erase(it);
    record->status = msg->isSuccess && record->duration > 0 ? 5 : 4;
    UpdateFileItemStatus(record);
  }
  using CPageBody::_fileRecords;
  using CPageBody::_listFile;
  using CPageBody::_tabWorkspace;
  using CPageBody::_unitProgress;

  int64_t startMs = -1;
  int64_t endMs = -1;
  int started = 0;
  int results = 0;
  // The rows by the id of the job converting them: a failed job may not name its file.
  std::map<int64_t, ToolFileInfoPtr> converting;
};

class PageCallback : public DuiLib::IDialogBuilderCallback {
 public:
  DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override {
    if (std::wcscmp(pstrClass, L"PageGalleryPage") == 0) return new TestPage();
    return CustomCtrlBuildCallback::Instance()->CreateControl(pstrClass);
  }
};

// Answers message boxes as told and records them with the shell calls.
class FakeShell : public IPageShell {
 public:
  FakeShell() { SetPageShell(this); }
  ~FakeShell() override { SetPageShell(nullptr); }
  int ShowMsgBox(DuiLib::HWND, const MsgBoxParam& param) override {
    boxes.push_back(param);
    return answer;
  }
  bool OpenPath(const std::wstring& path) override {
    opened.push_back(path);
    return true;
  }
  bool ShowInFolder(const std::wstring& path) override {
    shown.push_back(path);
    return true;
  }
  int answer = 0;
  std::vector<MsgBoxParam> boxes;
  std::vector<std::wstring> opened;
  std::vector<std::wstring> shown;
};

using testing_support::FakeDialogs;

// Records the jobs a page starts instead of running them.
struct StartedJob {
  int64_t id;
  int funcType;
  Json::Value params;
  std::string tag1;
  std::string tag2;
};

class JobRecorder {
 public:
  JobRecorder() {
    SetPageDirectTaskStarter([this](int type, const std::string& params, const std::string& tag1,
                                    const std::string& tag2) {
      Json::Value value;
      Json::Reader().parse(params, value);
      const int64_t id = static_cast<int64_t>(101 + jobs.size());
      jobs.push_back({id, type, value, tag1, tag2});
      return id;
    });
  }
  ~JobRecorder() { SetPageDirectTaskStarter({}); }
  // The final message of a recorded job, as the task runtime would hand it to the page.
  static std::shared_ptr<FFMpegFuncMsg> Final(const StartedJob& job, bool success,
                                              Json::Value result = Json::Value()) {
    auto msg = std::make_shared<FFMpegFuncMsg>();
    msg->taskId = static_cast<int32_t>(job.id);
    msg->funcType = job.funcType;
    msg->isResult = true;
    msg->isTaskFinish = true;
    msg->isSuccess = success;
    msg->result = result;
    return msg;
  }
  std::vector<StartedJob> jobs;
};

// The gallery skin of the page base in a window of its own.
class PageWindow {
 public:
  PageWindow() : window(L"PageGallery/PageGallery.xml", &callback) {}
  bool Open(int kind) {
    if (!window.Open(960, 640)) return false;
    page = window.Find<TestPage>(L"page");
    if (page == nullptr) return false;
    page->SetPageKind(kind);
    window.pm.UpdateLayout();
    return true;
  }
  DuiLib::CControlUI* Row(int index) const { return page->_listFile->GetItemAt(index); }
  std::wstring RowText(int index, const wchar_t* name) const {
    auto* row = static_cast<DuiLib::CContainerUI*>(Row(index)->GetInterface(L"Container"));
    DuiLib::CControlUI* c = row ? row->FindSubControl(name) : nullptr;
    return c ? std::wstring(c->GetText().GetData()) : L"<none>";
  }
  DuiLib::CControlUI* RowControl(int index, const wchar_t* name) const {
    auto* row = static_cast<DuiLib::CContainerUI*>(Row(index)->GetInterface(L"Container"));
    return row ? row->FindSubControl(name) : nullptr;
  }
  // Sends the control the notification a user's action would.
  void Notify(DuiLib::CControlUI* control, const wchar_t* type) {
    window.pm.SendNotify(control, type);
  }
  void Notify(const wchar_t* name, const wchar_t* type) {
    Notify(window.pm.FindControl(name), type);
  }

  PageCallback callback;
  duitest::TestWindow window;
  TestPage* page = nullptr;
};

}  // namespace page_test
