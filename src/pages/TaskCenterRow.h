#pragma once

#include "pages/ToolTaskInfo.h"

#include <string>

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

// The texts of a task row and its drawing from the record.
std::wstring TaskFileTypeText(int funcType);
// "hh:mm:ss" of the whole seconds of a duration in milliseconds.
std::wstring TaskDurationText(int durationMs);
// The file-name part of a path.
std::wstring TaskFileName(const std::wstring& path);
// Fills the row's labels when it is built (status "待转换", sizes "--").
void FillNewTaskRow(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* row, const ToolTaskInfo& task);
// Shows the record's state: the running view, the status text and colour, the actions.
void DrawTaskRow(DuiLib::CPaintManagerUI& pm, DuiLib::CControlUI* row, const ToolTaskInfo& task);
