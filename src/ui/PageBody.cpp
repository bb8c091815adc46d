/*
 * Runs the file list of a tool page: paths from dialogs and drops become records, and the buttons
 * of the page and its rows act on them. Paths go through AddAcceptedPaths to AddOnePath; a
 * many-file page queues them so that the UI loop runs between batches. _fileRecords holds the
 * state, and the list rows follow it, tied to their records by fileId. _pageKind picks the file
 * rule and the sub-folder, so it must be set before files are added. A static set of live pages
 * lets one page pass a new output folder to the others.
 */
#include "ui/PageBody.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>
#include <system_error>

#include "base/AppPaths.h"
#include "base/CommonHelper.h"
#include "base/FileUtil.h"
#include "base/ShellDialogs.h"
#include "duilib/UIButton.h"
#include "duilib/UIEdit.h"
#include "duilib/UIHorizontalLayout.h"
#include "duilib/UILabel.h"
#include "duilib/UIList.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UISlider.h"
#include "duilib/UITabLayout.h"
#include "duilib/UIText.h"
#include "platform/Unicode.h"
#include "ui/PageShell.h"
#include "ui/RkUIList.h"
#include "ui/UIMgr.h"
#include "ui/VlcMediaPlayer.h"
#include "ui/VlcPreviewPlayer.h"

using namespace DuiLib;

namespace {

// T and iface must name the same class: GetInterface hands back an untyped pointer, so the cast
// checks nothing itself. A control that is missing or of another class gives null, which is why
// the members filled from here are tested before use.
template <class T>
T* FindAs(CContainerUI& root, const wchar_t* name, const wchar_t* iface) {
  CControlUI* control = root.FindSubControl(name);
  return control ? static_cast<T*>(control->GetInterface(iface)) : nullptr;
}

// Every page alive: the output folder chosen on one page is every page's.
std::set<CPageBody*>& LivePages() {
  // Plain pointers, not owned. The constructor adds a page and the destructor takes it out, so
  // membership in the set is the test for whether a page still exists.
  static std::set<CPageBody*> pages;
  return pages;
}

// DoEvent knows its own timer by this id alone and hands the rest to the base class. A derived
// page that overrides DoEvent has to pass this event on, or the waiting paths stay unlisted.
constexpr UINT kAddFilesTimer = 0x7A010001;

const TNotifyUI* Notification(void* param) { return static_cast<const TNotifyUI*>(param); }

// A null notification matches no type. Handlers that return early on a false result may therefore
// use the notification afterwards without testing it again.
bool IsType(void* param, const wchar_t* type) {
  const TNotifyUI* msg = Notification(param);
  return msg != nullptr && msg->sType == type;
}

}  // namespace

CPageBody::CPageBody() { LivePages().insert(this); }

// The player holds plain pointers to this page as its callback user. They are cleared here so that
// an event arriving later doesn't call into a destroyed page.
CPageBody::~CPageBody() {
  LivePages().erase(this);
  if (_player != nullptr) {
    _player->_eventCallback = nullptr;
    _player->_eventUser = nullptr;
    _player->_clipChangedCallback = nullptr;
    _player->_clipChangedUser = nullptr;
  }
}

int CPageBody::OnStop(const std::string&, const std::string&, void*) { return 0; }

int CPageBody::OnProgress(int, const std::string&, const std::string&, void*) { return 0; }

// OnNotify delivers other notifications than clicks too, so each handler has to check the type
// itself. The handlers are virtual, and a call through the member pointer reaches a derived page's
// override. A name the skin lacks is passed over.
void CPageBody::BindClick(const wchar_t* name, bool (CPageBody::*handler)(void*)) {
  if (CControlUI* control = FindSubControl(name)) control->OnNotify += MakeDelegate(this, handler);
}

// The child controls must already be in place, since they are looked up by name once and kept as
// plain pointers. Skins differ between pages: some names have a second form, and a control that
// isn't there just leaves its feature off.
void CPageBody::Init() {
  CVerticalLayoutUI::Init();
  _tabWorkspace = FindAs<CTabLayoutUI>(*this, L"tab_workspace", L"TabLayout");
  if (_tabWorkspace == nullptr) {
    _tabWorkspace = FindAs<CTabLayoutUI>(*this, L"tab_workspace1", L"TabLayout");
  }
  if (_tabWorkspace != nullptr) {
    _tabWorkspace->OnNotify += MakeDelegate(this, &CPageBody::OnWorkspaceTabSelect);
  }
  _listFile = FindAs<CListUI>(*this, L"list_file", L"List");
  if (auto* list = dynamic_cast<CRkUIList*>(_listFile)) {
    list->SetScrollSpace(FindSubControl(L"ctl_scroll_space"));
  }
  _textTip = FindAs<CTextUI>(*this, L"text_tip", L"Text");
  BindClick(L"btn_select_dir", &CPageBody::OnSelectDir);
  BindClick(L"btn_select_dir_1", &CPageBody::OnSelectDir);
  BindClick(L"btn_select_file", &CPageBody::OnSelectFile);
  BindClick(L"btn_select_file_1", &CPageBody::OnSelectFile);
  BindClick(L"btn_clear_list", &CPageBody::OnClearList);
  _editOutputPath = FindAs<CEditUI>(*this, L"edit_output_path", L"Edit");
  if (_editOutputPath != nullptr) _editOutputPath->SetText(GetOutputPath().c_str());
  BindClick(L"btn_modify_path", &CPageBody::OnModifyPath);
  BindClick(L"btn_open_path", &CPageBody::OnOpenPath);
  _btnStartConvert = FindAs<CButtonUI>(*this, L"btn_start_convert", L"Button");
  BindClick(L"btn_start_convert", &CPageBody::OnStart);
  BindClick(L"btn_return", &CPageBody::OnReturn);
  BindPreviewControls();
}

// The code here reads _pageKind directly, so overriding this getter alone doesn't change which
// files a page takes or where its results go.
int CPageBody::GetPageKind() const { return _pageKind; }

void CPageBody::SetPageKind(int kind) {
  _pageKind = kind;
  UpdateLimitTip();
}

void CPageBody::OnPageSelected() {}

bool CPageBody::OnWorkspaceTabSelect(void*) { return true; }

bool CPageBody::OnReturn(void* param) {
  if (!IsType(param, L"click")) return true;
  // The main window knows the tool shown before; until it is built here, the pages reach it
  // through the window manager alone, which has no such step yet.
  return true;
}

// ---- file records ----

void CPageBody::AddFileRecords(const ToolFileInfoList& records) {
  for (const ToolFileInfoPtr& record : records) {
    if (record) AddFileRecord(record);
  }
}

// No duplicate check is made here; MakeFileRecord does that for paths. The record enters the list
// before its row is built, so a lookup by id already succeeds while AddFileItem runs.
void CPageBody::AddFileRecord(const ToolFileInfoPtr& record) {
  if (!record) return;
  _fileRecords.push_back(record);
  AddFileItem(record);
}

// The row goes first, then the record. The local pointer keeps the record alive meanwhile, even if
// an override of RemoveFileItem drops it from the list. An unknown id changes nothing.
void CPageBody::RemoveFileRecord(const std::wstring& fileId) {
  for (auto it = _fileRecords.begin(); it != _fileRecords.end(); ++it) {
    if ((*it)->fileId != fileId) continue;
    const ToolFileInfoPtr record = *it;
    RemoveFileItem(record);
    // The row's removal may have reached back into the list; look the record up again.
    for (auto again = _fileRecords.begin(); again != _fileRecords.end(); ++again) {
      if (*again == record) {
        _fileRecords.erase(again);
        break;
      }
    }
    return;
  }
}

void CPageBody::ClearFileRecords() {
  // Paths still queued belong to the list being cleared; left here, the next timer turn would add
  // them to the emptied list.
  _pathsWaiting.clear();
  // The loop walks a copy, because RemoveFileItem is virtual and may change _fileRecords while it
  // runs.
  const ToolFileInfoList records = _fileRecords;
  for (const ToolFileInfoPtr& record : records) RemoveFileItem(record);
  _fileRecords.clear();
}

// The comparison is exact, so a path written with other slashes or letter case counts as a
// different one. Queued paths are not looked at: when one is queued twice, the second is refused
// once its turn comes.
bool CPageBody::HasFilePath(const std::wstring& path) const {
  for (const ToolFileInfoPtr& record : _fileRecords) {
    if (record->filePath == path) return true;
  }
  return false;
}

ToolFileInfoList& CPageBody::GetFileRecords() { return _fileRecords; }

ToolFileInfoPtr CPageBody::GetFirstFileRecord() const {
  return _fileRecords.empty() ? nullptr : _fileRecords.front();
}

// When nothing matches, `record` keeps its old value, so callers start with a null pointer or test
// the result.
bool CPageBody::FindFileRecordById(const std::wstring& fileId, ToolFileInfoPtr& record) const {
  for (const ToolFileInfoPtr& r : _fileRecords) {
    if (r->fileId == fileId) {
      record = r;
      return true;
    }
  }
  return false;
}

bool CPageBody::FindFileRecordByPath(const std::wstring& path, ToolFileInfoPtr& record) const {
  for (const ToolFileInfoPtr& r : _fileRecords) {
    if (r->filePath == path) {
      record = r;
      return true;
    }
  }
  return false;
}

ToolFileInfoPtr CPageBody::MakeFileRecord(const std::wstring& path, int fileKind) const {
  // A folder named like a media file is no file to convert.
  if (path.empty() || !RegularFileExists(path) || HasFilePath(path)) return nullptr;
  auto record = std::make_shared<ToolFileInfo>();
  // Each record gets a fresh id, even for a file listed before. A late message carrying the id of
  // a removed row then finds nothing instead of the new row.
  record->fileId = NewGuidStringW();
  record->filePath = path;
  record->fileKind = fileKind;
  record->extName = MakeExtName(path);
  uint64_t size = 0;
  // A file whose size can't be read is still listed, with size 0.
  record->fileSize = GetFileSizeByPath(path, size) ? static_cast<int64_t>(size) : 0;
  return record;
}

// ---- adding files ----

std::wstring CPageBody::GetVideoFilter() const { return kVideoPattern; }
std::wstring CPageBody::GetAudioFilter() const { return kAudioPattern; }
std::wstring CPageBody::GetImageFilter() const { return kImagePattern; }
std::wstring CPageBody::GetDocumentFilter() const { return kDocumentPattern; }

// `paths` is emptied first, so a cancelled dialog leaves it empty and callers may ignore the
// result. The single-file form checks here that the file exists; with many files that is left to
// MakeFileRecord, path by path.
bool CPageBody::OpenFileDialog(const std::wstring& filterName, const std::wstring& pattern,
                               std::vector<std::wstring>& paths, bool manyFiles) {
  paths.clear();
  void* owner = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
  const std::vector<FileDialogFilter> filters{{filterName, pattern}};
  if (manyFiles) return ShowOpenFilesDialog(owner, filters, paths) && !paths.empty();
  std::wstring path;
  if (!ShowOpenFileDialog(owner, filters, path) || path.empty()) return false;
  if (!RegularFileExists(path)) return false;
  paths.push_back(path);
  return true;
}

bool CPageBody::PickFolder(std::wstring& folder) {
  void* owner = GetManager() ? GetManager()->GetPaintWindow() : nullptr;
  return ShowBrowseFolderDialog(owner, folder) && !folder.empty();
}

bool CPageBody::TakesItsFileAgain() const { return false; }

bool CPageBody::AddOnePath(const std::wstring& path, const PageFileRule& rule) {
  // MakeFileRecord refuses a path that is already listed, so a page that takes its file again must
  // clear the list first. The existence check comes before that, so that a file gone from the disk
  // doesn't cost the page its record.
  if (!rule.manyFiles && TakesItsFileAgain() && HasFilePath(path) && RegularFileExists(path)) {
    ClearFileRecords();
  }
  ToolFileInfoPtr record = MakeFileRecord(path, rule.fileKind);
  if (!record) return false;
  // Cleared only after the new record was made: a refused path leaves the present file listed.
  if (!rule.manyFiles) ClearFileRecords();
  AddFileRecord(record);
  if (rule.mediaInfo) StartMediaInfoTask(path);
  return true;
}

// New paths go behind those still waiting, so the order of adding holds across several drops.
void CPageBody::AddPathsInTurns(const std::vector<std::wstring>& paths) {
  _pathsWaiting.insert(_pathsWaiting.end(), paths.begin(), paths.end());
  AddWaitingPaths();
}

// The rule is read anew on each turn, because the page kind may have changed since the paths were
// queued; if the kind takes no files, they are dropped. Refused paths count towards the turn's
// share too. With 150 paths the turns handle 64, 64 and 22, and the last one sets no timer.
void CPageBody::AddWaitingPaths() {
  const PageFileRule rule = GetPageFileRule(_pageKind);
  for (std::size_t n = 0; n < kFilesPerTurn && !_pathsWaiting.empty(); ++n) {
    const std::wstring path = std::move(_pathsWaiting.front());
    _pathsWaiting.pop_front();
    if (rule.takesFiles) AddOnePath(path, rule);
  }
  if (_pathsWaiting.empty()) return;
  if (GetManager() != nullptr && GetManager()->SetTimer(this, kAddFilesTimer, 1)) return;
  // Outside a window there is no loop to spread the work over.
  while (!_pathsWaiting.empty()) {
    const std::wstring path = std::move(_pathsWaiting.front());
    _pathsWaiting.pop_front();
    if (rule.takesFiles) AddOnePath(path, rule);
  }
}

void CPageBody::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kAddFilesTimer) {
    // The timer would go on firing, so it is killed on each turn. This has to come before
    // AddWaitingPaths, which may set the same timer again for the next share.
    if (GetManager() != nullptr) GetManager()->KillTimer(this, kAddFilesTimer);
    AddWaitingPaths();
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}

bool CPageBody::OnSelectFile(void* param) {
  if (!IsType(param, L"click")) return true;
  const PageFileRule rule = GetPageFileRule(_pageKind);
  if (!rule.takesFiles) return true;
  std::vector<std::wstring> paths;
  OpenFileDialog(rule.filterName, rule.pattern, paths, rule.manyFiles);
  // Taken after the dialog has closed, so that rows listed while it was open don't count as new.
  const ToolFileInfoPtr lastBefore = _fileRecords.empty() ? nullptr : _fileRecords.back();
  AddAcceptedPaths(paths, rule);
  FocusFirstNewRow(lastBefore, static_cast<TNotifyUI*>(param)->bFromKeyboard);
  return true;
}

void CPageBody::FocusFirstNewRow(const ToolFileInfoPtr& lastBefore, bool fromKeyboard) {
  // An unchanged last record means that nothing was added, and the focus stays where it is.
  if (GetManager() == nullptr || _fileRecords.empty() || _fileRecords.back() == lastBefore) return;
  // A one-file page replaced its record: the new one is then the first.
  auto next = std::find(_fileRecords.begin(), _fileRecords.end(), lastBefore);
  // With A and B listed and then C and D added, lastBefore is B and C gets the keys. The step past
  // a found record is valid because the check above has ruled out that it is the last one. An
  // empty list before the add gives a null lastBefore, which isn't found either.
  next = next == _fileRecords.end() ? _fileRecords.begin() : std::next(next);
  // From an add button the work goes on with what was added, not with a second add.
  if (CControlUI* row = FindFileItem((*next)->fileId))
    GetManager()->Navigator().HandKeysTo(row, fromKeyboard);
}

bool CPageBody::OnSelectDir(void* param) {
  if (!IsType(param, L"click")) return true;
  std::wstring folder;
  if (!PickFolder(folder)) return true;
  std::vector<std::wstring> paths;
  ListFilesInFolder(folder, paths, false, true);
  AddFiles(paths);
  return true;
}

void CPageBody::OnDropFiles(const std::vector<std::wstring>& paths) {
  // Stops drops on the task centre and on kinds outside 0 to 9 before a file rule is looked up.
  if (_pageKind < 0 || _pageKind > 9 || _pageKind == PAGE_KIND_TASK_CENTER) return;
  AddFiles(paths);
}

// Dropped files and folder contents come unfiltered, so they are cut down here to the extensions
// in the rule's pattern. OnSelectFile skips this step, as its dialog was given the same pattern.
bool CPageBody::AddFiles(const std::vector<std::wstring>& paths) {
  const PageFileRule rule = GetPageFileRule(_pageKind);
  if (!rule.takesFiles) return true;
  std::vector<std::wstring> accepted = paths;
  FilterFilesByExtension(accepted, PatternExtensions(rule.pattern));
  AddAcceptedPaths(accepted, rule);
  return true;
}

void CPageBody::AddAcceptedPaths(const std::vector<std::wstring>& paths, const PageFileRule& rule) {
  if (rule.manyFiles) {
    AddPathsInTurns(paths);
    return;
  }
  // A one-file page replaces its file only once a new one is accepted: a cancelled dialog
  // leaves the list as it was.
  for (const std::wstring& path : paths) {
    // Refused paths are passed over: if the first no longer exists and the second does, the second
    // is taken and the rest are ignored.
    if (AddOnePath(path, rule)) break;
  }
}

bool CPageBody::OnClearList(void* param) {
  if (!IsType(param, L"click")) return true;
  MsgBoxParam box;
  box.title = L"温馨提示";
  box.text = L"确定要清空列表吗？清空后将无法恢复";
  box.iconKind = 2;
  box.showCancel = 1;
  if (GetPageShell().ShowMsgBox(GetManager() ? GetManager()->GetPaintWindow() : nullptr, box) ==
      0) {
    ClearFileRecords();
  }
  return true;
}

// ---- row buttons ----

ToolFileInfoPtr CPageBody::RecordOfSender(void* param) const {
  const TNotifyUI* msg = Notification(param);
  if (msg == nullptr || msg->pSender == nullptr) return nullptr;
  ToolFileInfoPtr record;
  FindFileRecordById(msg->pSender->GetUserData().GetData(), record);
  return record;
}

std::wstring CPageBody::ExistingPathOfSender(void* param) {
  const ToolFileInfoPtr record = RecordOfSender(param);
  if (!record) return {};
  // Status 5 is the converted state: from then on the row's buttons act on the result and no
  // longer on the source.
  const std::wstring& path = record->status == 5 ? record->resultPath : record->filePath;
  if (!RegularFileExists(path)) {
    ShowTip(L"文件不存在，可能已被移动或删除");
    return {};
  }
  return path;
}

bool CPageBody::OnItemPlay(void* param) {
  if (!IsType(param, L"click")) return true;
  const std::wstring path = ExistingPathOfSender(param);
  if (path.empty()) return true;
  GetPageShell().OpenPath(path);
  return true;
}

bool CPageBody::OnItemTryListen(void*) { return true; }

bool CPageBody::OnItemEdit(void*) { return true; }

bool CPageBody::OnItemOpen(void* param) {
  if (!IsType(param, L"click")) return true;
  const std::wstring path = ExistingPathOfSender(param);
  if (path.empty()) return true;
  GetPageShell().ShowInFolder(path);
  return true;
}

bool CPageBody::OnItemDelete(void* param) {
  if (!IsType(param, L"click")) return true;
  const TNotifyUI* msg = Notification(param);
  if (msg->pSender == nullptr) return true;
  // The id is copied before the box opens, because the row and its button may be gone by the time
  // it is answered. RemoveFileRecord then finds no such id and does nothing.
  const std::wstring fileId = msg->pSender->GetUserData().GetData();
  MsgBoxParam box;
  box.title = L"温馨提示";
  box.text = L"确定要删除吗？删除后将无法恢复";
  box.iconKind = 2;
  box.showCancel = 1;
  if (GetPageShell().ShowMsgBox(GetManager() ? GetManager()->GetPaintWindow() : nullptr, box) ==
      0) {
    RemoveFileRecord(fileId);
  }
  return true;
}

// ---- output folder ----

std::wstring CPageBody::GetOutputDir() {
  if (_editOutputPath == nullptr) return {};
  std::wstring folder = _editOutputPath->GetText().GetData();
  // An emptied edit would put every result at the root of the file system.
  if (folder.empty()) folder = GetOutputPath();
  if (folder.empty()) return {};
  // Either slash counts as an ending: "D:/Out" becomes "D:/Out/", while "D:\Out\" stays as it is.
  // Nothing is added after the sub-folder, so its own ending has to come from GetPageSubFolder.
  if (folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
  const std::wstring sub = GetPageSubFolder(_pageKind);
  if (sub.empty()) return folder;
  folder += sub;
  // Not in the empty mount point of a disk that is away: the start says the disk is missing.
  if (!FolderExists(folder) && DriveOfPathExists(folder)) CreateDirectoryRecursive(folder);
  return folder;
}

void CPageBody::SetOutputPath(const std::wstring& path, bool toAllPages) {
  if (_editOutputPath == nullptr) return;
  _editOutputPath->SetText(path.c_str());
  if (!toAllPages) return;
  // A copy is walked, because the virtual SetOutputPath could create or destroy pages; the live
  // set is asked again before each call. Passing false keeps the other pages from telling all
  // pages in turn.
  const std::set<CPageBody*> pages = LivePages();
  for (CPageBody* page : pages) {
    if (page != this && LivePages().count(page) != 0) page->SetOutputPath(path, false);
  }
}

bool CPageBody::OnModifyPath(void* param) {
  if (!IsType(param, L"click")) return true;
  std::wstring folder;
  if (!PickFolder(folder)) return true;
  // Every later conversion of every page would fail on a folder nobody may write to.
  if (!CanCreateFileIn(folder)) {
    ShowTip(L"所选文件夹无法写入，请选择其他文件夹");
    return true;
  }
  ::SetOutputPath(folder);
  // The global function is called as well as this one: Init fills a page's edit from
  // GetOutputPath, while this call changes only the edits of pages already alive.
  SetOutputPath(folder, true);
  return true;
}

// Opens the folder as the edit shows it, without the page's sub-folder that GetOutputDir adds.
bool CPageBody::OnOpenPath(void* param) {
  if (!IsType(param, L"click")) return true;
  if (_editOutputPath == nullptr) return true;
  GetPageShell().OpenPath(_editOutputPath->GetText().GetData());
  return true;
}

bool CPageBody::OnStart(void*) { return true; }
