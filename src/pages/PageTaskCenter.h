#pragma once

#include "logic/IPageBody.h"
#include "pages/TaskCenterModel.h"
#include "pages/TaskCenterRuntime.h"
#include "ui/PageBody.h"
#include "ui/PageTaskHandOver.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace DuiLib {
class CControlUI;
class COptionUI;
}  // namespace DuiLib

// The logic layer reaches a page through IPageBody; while the page base is not one itself, the
// pages of this area are. A page base that becomes one must drop it here, or the main window's
// look-up would find two and answer none.
static_assert(!std::is_base_of_v<IPageBody, CPageBody>, "IPageBody is already the page base's");

// The task list page: every long conversion the other pages hand over, queued, started at most
// five at a time with its own caller tag, followed to its result, with play, edit, open and
// delete on its row. The rules live in TaskCenterModel; this class keeps the rows in step.
class CPageTaskCenter : public CPageBody, public IPageBody, public IPageTaskHandOver {
 public:
  CPageTaskCenter();
  ~CPageTaskCenter() override;

  static DuiLib::CControlUI* Create();

  void Init() override;
  void OnUserLogout() override;
  void OnPageSelected() override;
  void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) override;
  void ClosePreview() override { CPageBody::ClosePreview(); }
  void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) override;
  using CPageBody::OnDownloadFile;
  bool OnClearList(void* param) override;
  bool OnItemPlay(void* param) override;
  bool OnItemEdit(void* param) override;
  bool OnItemOpen(void* param) override;
  bool OnItemDelete(void* param) override;

  int64_t AddTaskItem(const std::string& extraJson, int pageKind, int funcType,
                      const std::string& paramsJson, const std::string& callerTag) override;
  bool HasUnfinishedTask() const;

  int64_t FindEqualTask(const std::string& paramsJson, int funcType) const;
  bool UpdateTaskItem(int64_t key);
  bool RemoveTaskItem(int64_t key);
  void StartWaitingTasks();
  int GetSelectedTypeFilter() const;
  void ApplyTypeFilter(int pageKind);
  void AddNotViewedCount();
  void SubNotViewedCount(int count);

  // The badge on the task-list node of the main window's tool tree (the main window's own
  // by default).
  void SetBadgeHandler(std::function<void(int count)> handler) { _badge = std::move(handler); }
  // The editor of recognition results (the modal editor by default).
  using EditorOpener = std::function<bool(const std::wstring& fileName, const std::wstring& audio,
                                          const std::wstring& result, const std::string& text)>;
  void SetEditorOpener(EditorOpener opener) { _openEditor = std::move(opener); }

  const TaskCenterModel& GetModel() const { return _model; }
  TaskCenterRuntime& GetRuntime() { return _runtime; }
  DuiLib::CControlUI* FindRow(int64_t key) const;

 private:
  bool OnFilterNotify(void* param);
  void ShowBadge(int count);
  int64_t KeyOfSender(void* param) const;
  void RemoveRow(int64_t key);
  void MoveRowToTop(int64_t key);
  void ShowListOrEmpty();

  TaskCenterRuntime _runtime;
  TaskCenterModel _model{_runtime};
  std::function<void(int)> _badge;
  EditorOpener _openEditor;
  DuiLib::COptionUI* _filters[6] = {};
};

// Whether the task list registered at start-up holds waiting or running tasks (the exit
// question asks it); false when there is none.
bool TaskCenterHasUnfinishedTask();
