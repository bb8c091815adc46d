/*
 * Keeps the rows of the task list in step with the tasks in _model. Each row and its buttons carry
 * the task key as decimal text in their user data, and redraws, clicks and the filter find their
 * task through that key, not through a stored pointer. AddTaskItem lists a task, builds its row
 * and only then starts waiting tasks. Results go to the model, and the runtime's onTaskChanged
 * callback redraws a row by key. Removals change the model first and the rows after it.
 */
#include "pages/PageTaskCenter.h"

#include "Task/DownloadFileMsg.h"
#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIList.h"
#include "duilib/UIOption.h"
#include "duilib/UITabLayout.h"
#include "logic/MsgIds.h"
#include "pages/AudioToFileEditWnd.h"
#include "pages/MainWnd.h"
#include "pages/PagePlugInCheck.h"
#include "pages/TaskCenterRow.h"
#include "ui/CustomCtrlBuildCallback.h"
#include "ui/PageShell.h"
#include "ui/UIMgr.h"

using namespace DuiLib;

namespace {

// The order matters: index 0 shows all kinds, and index i from 1 on stands for page kind i - 1.
// The option at index 3, video to audio, thus filters for kind 2.
const wchar_t* const kFilterNames[6] = {L"opt_all_type",           L"opt_rorero_type",
                                        L"opt_audio_to_text_type", L"opt_video_to_audio_type",
                                        L"opt_video_to_text_type", L"opt_video_dubbing"};

bool PageTaskCenterIsClick(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  return msg && msg->sType == DUI_MSGTYPE_CLICK;
}

// The callers take an answer of 0 as consent and leave the list alone on anything else.
int Ask(CControlUI* page, const wchar_t* text) {
  MsgBoxParam box;
  box.title = L"温馨提示";
  box.text = text;
  box.iconKind = 2;
  box.showCancel = 1;
  return GetPageShell().ShowMsgBox(
      page->GetManager() ? page->GetManager()->GetPaintWindow() : nullptr, box);
}

}  // namespace

CPageTaskCenter::CPageTaskCenter() {
  _pageKind = 5;
  _runtime.onTaskChanged = [this](int64_t key) { UpdateTaskItem(key); };
  _runtime.onNotViewedCountChanged = [this](int count) { ShowBadge(count); };
  _openEditor = &CAudioToFileEditWnd::ShowModalEditor;
  SetPageTaskHandOver(this);
}

CPageTaskCenter::~CPageTaskCenter() {
  // Another page may have registered itself since; its registration must survive this one's end.
  if (GetPageTaskHandOver() == this) SetPageTaskHandOver(nullptr);
}

CControlUI* CPageTaskCenter::Create() { return new CPageTaskCenter(); }

void CPageTaskCenter::Init() {
  if (CPaintManagerUI* pm = GetManager()) {
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"MainWnd\\body\\PageTaskCenter\\PageTaskCenter.xml", nullptr,
                                      CustomCtrlBuildCallback::Instance(), pm);
    if (root) {
      Add(root);
    } else {
      LOG_ERROR(L"the task list page could not be built from its skin");
    }
  }
  CPageBody::Init();
  // The look-up by name works only after the skin has been added above. An option that is not
  // found stays null, which the filter code allows for.
  for (int i = 0; i < 6; ++i) {
    _filters[i] = static_cast<COptionUI*>(FindSubControl(kFilterNames[i]));
    if (_filters[i]) _filters[i]->OnNotify += MakeDelegate(this, &CPageTaskCenter::OnFilterNotify);
  }
  ShowListOrEmpty();
}

int64_t CPageTaskCenter::AddTaskItem(const std::string& extraJson, int pageKind, int funcType,
                                     const std::string& paramsJson, const std::string& callerTag) {
  const TaskCenterModel::AddResult added =
      _model.AddTask(extraJson, pageKind, funcType, paramsJson, callerTag);
  // Listing a task can push others out of the model; their rows go too, or they would show tasks
  // that no longer exist.
  for (int64_t gone : added.removedKeys) RemoveRow(gone);
  // A reused task already has its row, so that row moves up and is redrawn, and no second one is
  // built.
  if (added.reused) {
    MoveRowToTop(added.key);
    UpdateTaskItem(added.key);
    return added.key;
  }
  CPaintManagerUI* pm = GetManager();
  CControlUI* row = nullptr;
  if (pm && _listFile) {
    CDialogBuilder builder;
    row = builder.Create(L"MainWnd\\body\\PageTaskCenter\\list_item_task.xml", nullptr,
                         CustomCtrlBuildCallback::Instance(), pm);
  }
  if (!row) {
    LOG_ERROR(L"a task row could not be built");
    // A task without a row could not be followed or deleted by the user, so the model gives it up
    // again and the caller gets -1.
    _model.DropNewTask(added.key);
    ShowListOrEmpty();
    return -1;
  }
  const std::wstring keyText = Utf8ToWide(Int64ToString(added.key));
  row->SetUserData(keyText.c_str());
  // The model keeps the newest row on top whatever the filter hides.
  _listFile->AddAt(row, 0);
  ShowListOrEmpty();
  row->SetVisible(_model.IsRowVisible(added.key));
  FillNewTaskRow(*pm, row, *_model.GetTask(added.key));
  const std::pair<const wchar_t*, bool (CPageTaskCenter::*)(void*)> buttons[] = {
      {L"btn_play", &CPageTaskCenter::OnItemPlay},
      {L"btn_edit", &CPageTaskCenter::OnItemEdit},
      {L"btn_open", &CPageTaskCenter::OnItemOpen},
      {L"btn_delete", &CPageTaskCenter::OnItemDelete}};
  for (const auto& [name, handler] : buttons) {
    if (CControlUI* button = pm->FindSubControlByName(row, name)) {
      button->SetTag(reinterpret_cast<UINT_PTR>(row));
      // KeyOfSender reads the key from the clicked button itself, so the row's copy alone would
      // not do.
      button->SetUserData(keyText.c_str());
      button->OnNotify += MakeDelegate(this, handler);
    }
  }
  // Starting comes after the row is listed and wired, so a change reported during the start finds
  // a row to redraw. The update below then shows the state the start left.
  StartWaitingTasks();
  UpdateTaskItem(added.key);
  return added.key;
}

bool CPageTaskCenter::HasUnfinishedTask() const { return _model.HasUnfinishedTask(); }

int64_t CPageTaskCenter::FindEqualTask(const std::string& paramsJson, int funcType) const {
  return _model.FindEqualTask(paramsJson, funcType);
}

// Compares the key's text row by row, hidden rows included; null when the list or the row is
// missing.
CControlUI* CPageTaskCenter::FindRow(int64_t key) const {
  if (!_listFile) return nullptr;
  const std::wstring keyText = Utf8ToWide(Int64ToString(key));
  for (int i = 0; i < _listFile->GetCount(); ++i) {
    CControlUI* row = _listFile->GetItemAt(i);
    if (row && std::wstring(row->GetUserData()) == keyText) return row;
  }
  return nullptr;
}

bool CPageTaskCenter::UpdateTaskItem(int64_t key) {
  std::shared_ptr<ToolTaskInfo> task = _model.GetTask(key);
  CControlUI* row = FindRow(key);
  if (!task || !row || !GetManager()) return false;
  DrawTaskRow(*GetManager(), row, *task);
  return true;
}

void CPageTaskCenter::StartWaitingTasks() { _model.StartWaitingTasks(); }

void CPageTaskCenter::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  CPageBody::OnTaskResult(msg);
  if (msg) _model.OnTaskMessage(*msg);
}

void CPageTaskCenter::OnUserLogout() {
  CPageBody::OnUserLogout();
  _model.OnUserLogout();
}

// Passing the full count makes SubNotViewedCount clear it: opening the page counts as viewing
// everything.
void CPageTaskCenter::OnPageSelected() { SubNotViewedCount(_model.GetNotViewedCount()); }

void CPageTaskCenter::ShowBadge(int count) {
  if (_badge) {
    _badge(count);
  } else if (auto* main = dynamic_cast<MainWnd*>(UIMgr::Instance().GetMainWnd().get())) {
    main->SetTaskCenterBadge(count);
  }
}

void CPageTaskCenter::AddNotViewedCount() {
  // New rows are counted by the model as they are listed; this shows the count again.
  ShowBadge(_model.GetNotViewedCount());
}

// Clears the whole count or keeps it: with 3 not viewed, a count of 3 or more clears them, while 2
// only shows the 3 again.
void CPageTaskCenter::SubNotViewedCount(int count) {
  if (count >= _model.GetNotViewedCount()) {
    _model.ClearNotViewedCount();
  } else {
    ShowBadge(_model.GetNotViewedCount());
  }
}

bool TaskCenterHasUnfinishedTask() {
  auto* center = dynamic_cast<CPageTaskCenter*>(GetPageTaskHandOver());
  return center && center->HasUnfinishedTask();
}

// The search starts at 1 because index 0 is the option for all kinds; that one, or no selection,
// falls through to kAllKinds.
int CPageTaskCenter::GetSelectedTypeFilter() const {
  for (int i = 1; i < 6; ++i) {
    if (_filters[i] && _filters[i]->IsSelected()) return i - 1;
  }
  return TaskCenterModel::kAllKinds;
}

void CPageTaskCenter::ApplyTypeFilter(int pageKind) {
  // The model must have the new filter before the loop, since IsRowVisible is asked for each row.
  _model.SetTypeFilter(pageKind);
  if (!_listFile) return;
  for (int i = 0; i < _listFile->GetCount(); ++i) {
    CControlUI* row = _listFile->GetItemAt(i);
    if (!row) continue;
    const int64_t key = StringToInt64(WideToUtf8(row->GetUserData()));
    if (_model.GetTask(key)) row->SetVisible(_model.IsRowVisible(key));
  }
}

bool CPageTaskCenter::OnFilterNotify(void* param) {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_SELECTCHANGED || !msg->pSender) return true;
  auto* option = static_cast<COptionUI*>(msg->pSender);
  // An option that has just lost its selection must not apply its own kind over the newly chosen
  // one.
  if (!option->IsSelected()) return true;
  for (int i = 0; i < 6; ++i) {
    if (_filters[i] == option) ApplyTypeFilter(i == 0 ? TaskCenterModel::kAllKinds : i - 1);
  }
  return true;
}

// Yields -1 when the notice has no sender; the click handlers then look the key up in the model
// and do nothing without a task.
int64_t CPageTaskCenter::KeyOfSender(void* param) const {
  auto* msg = static_cast<TNotifyUI*>(param);
  if (!msg || !msg->pSender) return -1;
  return StringToInt64(WideToUtf8(msg->pSender->GetUserData()));
}

bool CPageTaskCenter::OnItemPlay(void* param) {
  if (!PageTaskCenterIsClick(param)) return true;
  std::shared_ptr<ToolTaskInfo> task = _model.GetTask(KeyOfSender(param));
  if (task && task->IsFinished() && _runtime.FileExists(task->_outputPath)) {
    GetPageShell().OpenPath(task->_outputPath);
  }
  return true;
}

bool CPageTaskCenter::OnItemEdit(void* param) {
  if (!PageTaskCenterIsClick(param)) return true;
  // A non-zero answer means the plug-in is not available, and the editor stays closed.
  if (CheckPagePlugIn() != 0) return true;
  std::shared_ptr<ToolTaskInfo> task = _model.GetTask(KeyOfSender(param));
  if (!task || !task->IsFinished() || !_runtime.FileExists(task->_outputPath)) return true;
  const std::wstring file = Utf8ToWide(JsonGetString(task->_result, "file", ""));
  const std::wstring audio = Utf8ToWide(JsonGetString(task->_result, "midfile", ""));
  if (_openEditor) _openEditor(TaskFileName(file), audio, task->_outputPath, task->_resultText);
  return true;
}

bool CPageTaskCenter::OnItemOpen(void* param) {
  if (!PageTaskCenterIsClick(param)) return true;
  std::shared_ptr<ToolTaskInfo> task = _model.GetTask(KeyOfSender(param));
  if (task && task->IsFinished() && _runtime.FileExists(task->_outputPath)) {
    GetPageShell().ShowInFolder(task->_outputPath);
  }
  return true;
}

bool CPageTaskCenter::OnItemDelete(void* param) {
  if (!PageTaskCenterIsClick(param)) return true;
  const int64_t key = KeyOfSender(param);
  if (!_model.GetTask(key)) return true;
  // Only the key is held while the question is open; RemoveTaskItem looks up row and task afresh
  // and does nothing if either has gone meanwhile.
  if (Ask(this, L"确定要删除吗？删除后将无法恢复") == 0) RemoveTaskItem(key);
  return true;
}

bool CPageTaskCenter::RemoveTaskItem(int64_t key) {
  // The row is looked for first, so a key without a row leaves the model untouched.
  if (!FindRow(key) || !_model.RemoveTask(key)) return false;
  RemoveRow(key);
  return true;
}

bool CPageTaskCenter::OnClearList(void* param) {
  if (!PageTaskCenterIsClick(param)) return true;
  if (Ask(this, L"确定要清空列表吗？清空后将无法恢复") != 0) return true;
  // Only the rows of the keys ClearList returns are taken out.
  for (int64_t key : _model.ClearList()) RemoveRow(key);
  return true;
}

void CPageTaskCenter::RemoveRow(int64_t key) {
  if (CControlUI* row = FindRow(key)) _listFile->Remove(row);
  ShowListOrEmpty();
}

void CPageTaskCenter::MoveRowToTop(int64_t key) {
  CControlUI* row = FindRow(key);
  if (!row || _listFile->GetItemIndex(row) == 0) return;
  // The second argument keeps the row from being destroyed, as the next line lists the same object
  // again.
  _listFile->Remove(row, true);
  _listFile->AddAt(row, 0);
}

void CPageTaskCenter::ShowListOrEmpty() {
  // Tab 1 holds the list and tab 0 the empty notice. Hidden rows count as well, so a filter that
  // matches nothing still leaves the list tab showing.
  if (_tabWorkspace) _tabWorkspace->SelectItem(_listFile && _listFile->GetCount() > 0 ? 1 : 0);
}
