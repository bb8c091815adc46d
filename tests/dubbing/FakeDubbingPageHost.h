/*
 * Stands in for the page's host: calls from the page are recorded in public containers, and their
 * answers come from fields the test sets beforehand. A started task goes into both tasks and
 * pending, and nothing runs until DeliverPending takes it from pending, has the runner make its
 * result and passes that on. Files and message box answers are used up from the front, one a call,
 * while flags and paths hold until the test changes them.
 */
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Task/DownloadFileMsg.h"
#include "Task/FFMpegFuncMsg.h"
#include "base/JsonHelper.h"
#include "dubbing/IDubbingPageHost.h"

// The program around the dubbing page, answered from a script: tasks are kept until the test
// delivers their results, message boxes answer from a queue, and every toast and tip is kept.
class FakeDubbingPageHost : public IDubbingPageHost {
 public:
  // StartPageTask fills this by position, so the order of the fields matters.
  struct Task {
    int funcType = 0;
    Json::Value params;
    bool showInTaskCentre = false;
    Json::Value extra;
  };
  // Makes the result of a started task; empty for none (the task stays pending).
  using Runner = std::function<std::shared_ptr<FFMpegFuncMsg>(const Task&)>;

  // The page base's part, reached through the test page's overrides.
  std::string StartPageTask(int funcType, const Json::Value& params, bool showInTaskCentre,
                            const Json::Value& extra) {
    // A refused task gets an empty id and leaves no record.
    if (refuseTasks) return {};
    tasks.push_back({funcType, params, showInTaskCentre, extra});
    pending.push_back(tasks.back());
    // The id is the count of tasks so far, "1" for the first; clearing pending doesn't disturb it,
    // but clearing tasks would repeat ids.
    return std::to_string(tasks.size());
  }
  // Runs the pending tasks through runner and hands each result to deliver.
  template <class Deliver>
  int DeliverPending(const Runner& runner, Deliver deliver) {
    int delivered = 0;
    // Tasks that deliver starts are run in this same loop, so it ends only once pending is empty.
    while (!pending.empty()) {
      // Copied and popped before the runner is called: the task is still needed after it leaves
      // the queue, and one without a result can't be met again. Such a task isn't counted and
      // remains only in tasks.
      Task task = pending.front();
      pending.pop_front();
      auto msg = runner(task);
      if (!msg) continue;
      // The runner's own values for these fields are overwritten; isSuccess stays as it set it.
      msg->funcType = task.funcType;
      msg->paramText = JsonToString(task.params);
      msg->tag1 = std::string(1, '4');
      msg->tag2 = JsonToString(task.extra);
      msg->isResult = true;
      msg->isTaskFinish = true;
      deliver(*msg);
      ++delivered;
    }
    return delivered;
  }
  std::wstring OpenFileDialog(const std::wstring& filterName, const std::wstring&) {
    dialogs.push_back(filterName);
    if (files.empty()) return {};
    std::wstring f = files.front();
    files.pop_front();
    return f;
  }
  void ShowTip(const std::wstring& text) { tips.push_back(text); }
  std::wstring GetOutputDir() { return outputDir; }
  std::wstring MakeOutputFileName(const std::wstring& source, const std::wstring& extension) {
    // With outputDir "/out/", source "/v/clip.mp4" and extension ".mp4" give "/out/clip_dub1.mp4",
    // then "_dub2". outputDir must end in its separator, as none is added.
    std::wstring name = source.substr(source.find_last_of(L'/') + 1);
    name = name.substr(0, name.find_last_of(L'.'));
    return outputDir + name + L"_dub" + std::to_wstring(++outputs) + extension;
  }
  std::wstring GetStoreTempDir() override { return tempDir; }
  std::wstring GetStoreFontDir() override { return fontDir; }
  int ShowMsgBox(const std::wstring& title, const std::wstring& text, int icon,
                 bool showCancel) override {
    boxes.push_back(text);
    (void)title, (void)icon, (void)showCancel;
    // An unscripted box answers 0.
    if (answers.empty()) return 0;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  void ShowToast(const std::wstring& text) override { toasts.push_back(text); }
  void ShowBusyToast(const std::wstring& text) override {
    busy = true;
    busyTexts.push_back(text);
  }
  void CloseBusyToast() override { busy = false; }
  bool IsBusyToastShown() const override { return busy; }
  bool ShowTextToAudioWnd(std::string& clipJson) override {
    // Without popUp the call fails and clipJson is untouched; with it, popUp edits clipJson in
    // place.
    if (!popUp) return false;
    popUp(clipJson);
    return true;
  }
  void ShowSelectBgmWnd(std::string& id, std::wstring& path) override {
    id = bgmId;
    path = bgmPath;
  }
  std::wstring GetBgMusicTitle(const std::string&) override { return L"轻快"; }
  int CheckFFmpegPlugIn() override {
    ++plugInChecks;
    return plugInMissing ? 1 : 0;
  }
  bool DownloadFile(const std::string& url, const std::wstring& localPath,
                    const std::string& callerTag, const std::string& secondTag) override {
    // Recorded even when refused, unlike a task; no file is written.
    downloads.push_back({url, localPath, callerTag, secondTag});
    return !refuseDownloads;
  }
  std::string DownloadUrl(const std::string& path) override { return downloadHost + path; }
  void ShowEditingLayout() override { editingLayout = true; }
  void ShowTaskCentreTip() override { taskCentreTip = true; }
  void ReportEvent(const std::string& event) override { events.push_back(event); }

  struct Download {
    std::string url;
    std::wstring localPath;
    std::string callerTag, secondTag;
  };

  std::vector<Task> tasks;
  std::deque<Task> pending;
  bool refuseTasks = false;
  std::deque<std::wstring> files;
  std::vector<std::wstring> dialogs;
  std::vector<std::wstring> tips, boxes, toasts, busyTexts;
  std::deque<int> answers;
  bool busy = false;
  std::function<void(std::string&)> popUp;
  std::string bgmId;
  std::wstring bgmPath;
  bool plugInMissing = false;
  int plugInChecks = 0;
  std::vector<Download> downloads;
  bool refuseDownloads = false;
  std::string downloadHost = "https://127.0.0.1:1";
  // Only ever set by the page's call, so a test must clear it before checking for another.
  bool editingLayout = false;
  bool taskCentreTip = false;
  std::vector<std::string> events;
  std::wstring outputDir, tempDir, fontDir;
  int outputs = 0;
};
