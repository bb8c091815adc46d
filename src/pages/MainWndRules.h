#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// The main window's decisions that need no window: the tool table, the return target, the
// task-list badge, the close button's choice, the daily report time, the advert boxes and the
// user's display name.
namespace MainWndRules {

inline constexpr int kToolCount = 10;
inline constexpr int kDubbingTool = 4;
inline constexpr int kTaskCenterTool = 5;

struct ToolInfo {
  const wchar_t* treeLabel;
  const wchar_t* iconFile;  // under "MainWnd/icon/"
  int tabItem;
  const wchar_t* title;
};

// Outside 0..9: null.
const ToolInfo* FindTool(int tool);
// Any index outside 0..9 maps to item 0.
int TabItemOfTool(int tool);
// -1 for an item no tool shows.
int ToolOfTabItem(int item);
// The title of a "tab_body" item; empty for any other item.
std::wstring TitleOfTabItem(int item);
// The icon strings of a tool's node; tools of the tool-box group carry a destination too.
std::wstring ToolIcon(int tool, bool hot);
std::wstring GroupIcon(bool hot);

// The tools remembered before and after a selection of `tool`. Selecting the tool already
// shown keeps both, so the return button still leads back; the dubbing tool is never the
// return target.
struct ToolMemory {
  int previousTool = -1;
  int currentTool = 0;
};
ToolMemory RememberSelection(ToolMemory memory, int tool, bool alreadyShown);

// The not-viewed label of the task-list node.
struct Badge {
  bool visible = false;
  std::wstring text;
  int width = 0;
};
Badge BadgeFor(int count);

// The close button: "closeper" 1 hides, 3 asks (prompt answer 1 hides, 2 exits, -1 nothing),
// every other value exits. Without a system tray hiding would leave no way back, so the window
// is minimised instead.
enum class CloseAction { kNothing, kHideToTray, kMinimize, kExit };
CloseAction DecideClose(int closePer, int promptAnswer, bool trayAvailable);

// Milliseconds from `now` to 01:00:00 local time of the following day.
int64_t MsUntilNextDailyReport(std::time_t now);

// The side advert is at most 280 x 86.
struct Size {
  int cx = 0;
  int cy = 0;
};
Size SideAdvertSize(int imageWidth, int imageHeight);
// The alert advert's box in a window of W x H: the image plus 15 each way, at most the window.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
Rect AlertAdvertBox(int windowWidth, int windowHeight, int imageWidth, int imageHeight);

// The first non-empty of phone, WeChat name, QQ name (UTF-8) and user id, else "未绑定手机".
std::wstring UserDisplayName(const std::string& phone, const std::string& wechatName,
                             const std::string& qqName, const std::string& userId);

}  // namespace MainWndRules
