/*
 * Decisions of the main window as free functions on plain values; nothing here touches a window or
 * remembers anything between calls. A constant table ties a tool index to its label, icon, tab
 * item and title, and the lookups run through it in both directions, so an index and a tab item
 * must not be mixed up. The other functions return a new value that the caller has to store or
 * apply itself.
 */
#include "pages/MainWndRules.h"

#include <algorithm>

#include "base/Encoding.h"

namespace MainWndRules {

namespace {

// The position in this table is the tool index, and it differs from the tab item in the third
// column: tool 4 sits on item 9, tool 5 on item 4. kDubbingTool, kTaskCenterTool and the group
// test in ToolIcon depend on this order.
const ToolInfo kTools[kToolCount] = {
    {L"专业配音", L"icon_text_to_audio.png", 0, L"智能配音"},
    {L"录音转文字", L"icon_audio_to_text.png", 1, L"录音转文字"},
    {L"视频转语音", L"icon_video_to_audio.png", 2, L"视频转语音"},
    {L"视频转文字", L"icon_video_to_text.png", 3, L"视频转文字"},
    {L"视频配音", L"icon_video_dubbing.png", 9, L"视频配音"},
    {L"任务列表", L"icon_task_center.png", 4, L"任务列表"},
    {L"图片文字识别", L"icon_image_ocr_to_text.png", 5, L"图片文字识别"},
    {L"图片翻译", L"icon_image_translate.png", 6, L"图片翻译"},
    {L"文字翻译", L"icon_text_translate.png", 7, L"文字翻译"},
    {L"文档翻译", L"icon_doc_translate.png", 8, L"文档翻译"},
};

}  // namespace

const ToolInfo* FindTool(int tool) {
  return tool >= 0 && tool < kToolCount ? &kTools[tool] : nullptr;
}

int TabItemOfTool(int tool) {
  const ToolInfo* info = FindTool(tool);
  return info ? info->tabItem : 0;
}

int ToolOfTabItem(int item) {
  for (int tool = 0; tool < kToolCount; ++tool) {
    if (kTools[tool].tabItem == item) return tool;
  }
  return -1;
}

std::wstring TitleOfTabItem(int item) {
  // An item without a tool gives -1, which FindTool answers with null, so one test covers both
  // lookups.
  const ToolInfo* info = FindTool(ToolOfTabItem(item));
  return info ? info->title : L"";
}

std::wstring ToolIcon(int tool, bool hot) {
  const ToolInfo* info = FindTool(tool);
  if (!info) return L"";
  std::wstring icon = L"file='MainWnd/icon/" + std::wstring(info->iconFile) + L"' source='" +
                      (hot ? L"0,18,18,36" : L"0,0,18,18") + L"'";
  // Tools 6 to 9 are drawn into a 16 x 16 area instead of the full 18 x 18.
  if (tool >= 6) icon += L" dest='2,1,18,17'";
  return icon;
}

std::wstring GroupIcon(bool hot) {
  return hot ? L"file='MainWnd/icon/icon_tool_box.png' source='0,18,18,36'"
             : L"file='MainWnd/icon/icon_tool_box.png' source='0,0,18,18'";
}

ToolMemory RememberSelection(ToolMemory memory, int tool, bool alreadyShown) {
  // Re-selecting the shown tool used to make it its own return target, so the return button
  // went nowhere.
  if (alreadyShown) return memory;
  // From the initial state (previous -1, current 0), selecting 2 gives 0 and 2, then selecting 4
  // gives 2 and 4. Selecting 5 after that keeps 2 as the return target, because the tool being
  // left is the dubbing one.
  if (memory.currentTool != memory.previousTool && memory.currentTool != kDubbingTool) {
    memory.previousTool = memory.currentTool;
  }
  memory.currentTool = tool;
  return memory;
}

Badge BadgeFor(int count) {
  Badge badge;
  if (count <= 0) return badge;
  badge.visible = true;
  // The text stops at two digits, so the width needs two cases only: 18 for 1 to 9, 25 from 10 on.
  badge.text = count > 99 ? L"99" : std::to_wstring(count);
  badge.width = count < 10 ? 18 : 25;
  return badge;
}

CloseAction DecideClose(int closePer, int promptAnswer, bool trayAvailable) {
  const int choice = closePer == 3 ? promptAnswer : closePer;
  if (choice == -1) return CloseAction::kNothing;
  if (choice == 1) return trayAvailable ? CloseAction::kHideToTray : CloseAction::kMinimize;
  return CloseAction::kExit;
}

int64_t MsUntilNextDailyReport(std::time_t now) {
  const std::time_t tomorrow = now + 86400;
  std::tm local{};
  localtime_r(&tomorrow, &local);
  local.tm_hour = 1;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Let the C library decide on summer time: a fixed "no summer time" flag moves the report
  // to 02:00 for half of the year.
  local.tm_isdst = -1;
  const std::time_t at = std::mktime(&local);
  // At 00:30 the 01:00 half an hour away is not the target: the result is 24.5 hours, 88,200,000
  // ms, if no clock change lies between.
  return static_cast<int64_t>(at - now) * 1000;
}

Size SideAdvertSize(int imageWidth, int imageHeight) {
  return {std::min(imageWidth, 280), std::min(imageHeight, 86)};
}

Rect AlertAdvertBox(int windowWidth, int windowHeight, int imageWidth, int imageHeight) {
  // A 400 x 300 image in a 1000 x 700 window gives a 415 x 315 box with its corner at 292, 192;
  // the halves are rounded down.
  const int w = std::min(imageWidth + 15, windowWidth);
  const int h = std::min(imageHeight + 15, windowHeight);
  const int x = (windowWidth - w) / 2;
  const int y = (windowHeight - h) / 2;
  return {x, y, x + w, y + h};
}

std::wstring UserDisplayName(const std::string& phone, const std::string& wechatName,
                             const std::string& qqName, const std::string& userId) {
  for (const std::string* s : {&phone, &wechatName, &qqName, &userId}) {
    if (!s->empty()) return Utf8ToWide(*s);
  }
  return L"未绑定手机";
}

}  // namespace MainWndRules
