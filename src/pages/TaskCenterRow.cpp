/*
 * Shows a task record in the controls of its list row, found by name on every call, so a control
 * the layout lacks is simply passed over. FillNewTaskRow sets the first labels of a new row.
 * DrawTaskRow can run after any change: it first restores the visibilities that the running and
 * failed views alter, then applies the view of the current status. Nothing is remembered here
 * between calls; what is shown comes from the record.
 */
#include "pages/TaskCenterRow.h"

#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/FormatUtil.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"

#include <cstdio>

using namespace DuiLib;

namespace {

CControlUI* Find(CPaintManagerUI& pm, CControlUI* row, const wchar_t* name) {
  return pm.FindSubControlByName(row, name);
}

void SetText(CPaintManagerUI& pm, CControlUI* row, const wchar_t* name, const std::wstring& text) {
  if (CControlUI* control = Find(pm, row, name)) control->SetText(text.c_str());
}

void SetVisible(CPaintManagerUI& pm, CControlUI* row, const wchar_t* name, bool visible) {
  if (CControlUI* control = Find(pm, row, name)) control->SetVisible(visible);
}

// The name of the file the row stands for, whole in the tooltip when it is cut: the name asked
// for until the job ends, then the one it wrote (a numbered one when somebody took the first
// while it ran).
void ShowFileName(CPaintManagerUI& pm, CControlUI* row, const ToolTaskInfo& task) {
  CControlUI* label = Find(pm, row, L"lbl_file_name");
  if (label == nullptr) return;
  const std::wstring name = TaskFileName(task._outputPath);
  label->SetText(name.c_str());
  label->SetToolTip(name.c_str());
}

}  // namespace

// The same function type numbers are grouped again in DrawTaskRow and in
// TaskCenterModel::OnTaskResult; a new type has to be added in all three.
std::wstring TaskFileTypeText(int funcType) {
  switch (funcType) {
    case 6:
    case 26:
      return L"音频";
    case 21:
    case 22:
      return L"文本";
    case 23:
      return L"视频";
    default:
      return L"未知";
  }
}

// Fractions of a second are dropped: 3725999 ms is 3725 s, which gives 1 hour, 2 minutes and 5
// seconds, "01:02:05". From 100 hours on the first field grows wider.
std::wstring TaskDurationText(int durationMs) {
  const int s = durationMs / 1000;
  const int hours = s / 3600;
  const int minutes = (s - hours * 3600) / 60;
  wchar_t text[32];
  std::swprintf(text, 32, L"%02d:%02d:%02d", hours, minutes, s % 60);
  return text;
}

std::wstring TaskFileName(const std::wstring& path) {
  // Either kind of slash ends the folder part, so a path that ends in one gives an empty name.
  const std::size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

void FillNewTaskRow(CPaintManagerUI& pm, CControlUI* row, const ToolTaskInfo& task) {
  SetText(pm, row, L"lbl_file_type", TaskFileTypeText(task._funcType));
  ShowFileName(pm, row, task);
  SetText(pm, row, L"lbl_file_size", L"--");
  SetText(pm, row, L"lbl_duration", L"--");
  SetText(pm, row, L"lbl_time", Utf8ToWide(FormatTime64(task._time, "")));
  SetText(pm, row, L"lbl_statu", L"待转换");
}

void DrawTaskRow(CPaintManagerUI& pm, CControlUI* row, const ToolTaskInfo& task) {
  ShowFileName(pm, row, task);
  SetText(pm, row, L"lbl_time", Utf8ToWide(FormatTime64(task._time, "")));
  SetVisible(pm, row, L"btn_delete", true);
  SetVisible(pm, row, L"progress_deal", false);
  SetVisible(pm, row, L"hor_converting", false);
  SetVisible(pm, row, L"lbl_statu", true);
  SetVisible(pm, row, L"lbl_fail_reason", false);
  SetVisible(pm, row, L"hor_oper", true);
  SetVisible(pm, row, L"ctrl_oper_space", true);
  CControlUI* status = Find(pm, row, L"lbl_statu");
  if (task.IsRunning()) {
    // Only type 23 shows a percentage. The braces are rich-text markup for the label, and a
    // progress of 45 reads "45%" in blue. StartTask sets the progress to 1, so that is the first
    // value seen.
    if (task._funcType == 23) {
      wchar_t text[160];
      std::swprintf(text, 160,
                    L"{f 0}{c #737374}正在合成中({/c}{c #007aff}%d%%{/c}{c #737374}){/c}{/f}",
                    task._progress);
      SetText(pm, row, L"lbl_convert_progress", text);
    } else {
      SetText(pm, row, L"lbl_convert_progress", L"正在转换");
    }
    SetVisible(pm, row, L"hor_oper", false);
    SetVisible(pm, row, L"ctrl_oper_space", false);
    // TaskCenterModel::RemoveTask refuses a running record, so its delete button is hidden.
    SetVisible(pm, row, L"btn_delete", false);
    if (status) {
      status->SetText(L"正在转换");
      status->SetVisible(false);
    }
    SetVisible(pm, row, L"hor_converting", true);
  } else if (task.IsFailed()) {
    if (status) {
      status->SetText(L"转换失败");
      status->SetAttribute(L"xmltextcolor", L"FUNC_COLOR_01");
    }
    // Why, when it is known: beside the delete button, whole in the tooltip when it is cut.
    CControlUI* reason = Find(pm, row, L"lbl_fail_reason");
    // Either the reason or the spacer is visible, not both; with no reason known, the spacer
    // stays.
    if (reason && !task._errorText.empty()) {
      reason->SetText(task._errorText.c_str());
      reason->SetToolTip(task._errorText.c_str());
      reason->SetVisible(true);
      SetVisible(pm, row, L"ctrl_oper_space", false);
    }
  } else if (task.IsFinished()) {
    // No branch hides these again, which holds because a finished record never changes its status.
    SetVisible(pm, row, L"ctrl_space1", true);
    SetVisible(pm, row, L"ctrl_space2", true);
    SetVisible(pm, row, L"btn_open", true);
    if (status) {
      status->SetText(L"转换成功");
      status->SetAttribute(L"xmltextcolor", L"THEME_COLOR_02");
    }
    SetText(pm, row, L"lbl_file_size", FormatFileSize(static_cast<int64_t>(task._fileSize)));
    // Both groups share lbl_duration: sound and video show their length there, recognised text its
    // word count.
    if (task._funcType == 6 || task._funcType == 23 || task._funcType == 26) {
      SetVisible(pm, row, L"btn_play", true);
      SetText(pm, row, L"lbl_duration", TaskDurationText(task._duration));
    } else if (task._funcType == 21 || task._funcType == 22) {
      SetVisible(pm, row, L"btn_edit", true);
      SetText(pm, row, L"lbl_duration", std::to_wstring(task._wordCount) + L"字");
    }
  } else if (status) {
    // A waiting record needs only its text, since the reset above already gives the right view.
    status->SetText(L"待转换");
  }
}
