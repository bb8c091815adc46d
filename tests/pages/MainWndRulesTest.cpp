/*
 * Checks the main window's decisions as plain functions, without opening a window: a tool's tab,
 * title and icon, the tool to return to, the badge, the close button, the daily report's time,
 * advert sizes and the user's name. Where cases run as a table, SCOPED_TRACE names the failing
 * row. The daily report test alone changes process-wide state, the TZ variable, and unsets it at
 * its end.
 */
#include "pages/MainWndRules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace MainWndRules;

// Tool numbers are not tab items: tool 4 sits in tab 9, and tools 5 and 9 in tabs 4 and 8. Unknown
// tools (10, -1) fall back to tab 0, but an unknown tab item gets an empty title.
TEST(MainWndRules, ToolsMapToTheirTabItemsAndTitles) {
  const struct {
    int tool;
    int tabItem;
    const wchar_t* title;
  } cases[] = {{0, 0, L"智能配音"}, {4, 9, L"视频配音"},  {5, 4, L"任务列表"},
               {9, 8, L"文档翻译"}, {10, 0, L"智能配音"}, {-1, 0, L"智能配音"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    EXPECT_EQ(TabItemOfTool(c.tool), c.tabItem);
    EXPECT_EQ(TitleOfTabItem(c.tabItem), c.title);
  }
  EXPECT_EQ(TitleOfTabItem(10), L"");
  EXPECT_STREQ(FindTool(0)->treeLabel, L"专业配音");
}

// The flag moves the source down one 18-pixel cell, from 0,0,18,18 to 0,18,18,36.
TEST(MainWndRules, IconsOfTheToolBoxCarryADestination) {
  EXPECT_EQ(ToolIcon(0, false), L"file='MainWnd/icon/icon_text_to_audio.png' source='0,0,18,18'");
  EXPECT_EQ(ToolIcon(0, true), L"file='MainWnd/icon/icon_text_to_audio.png' source='0,18,18,36'");
  EXPECT_EQ(ToolIcon(9, false),
            L"file='MainWnd/icon/icon_doc_translate.png' source='0,0,18,18' dest='2,1,18,17'");
  EXPECT_EQ(ToolIcon(12, false), L"");
}

// Tool 4 is not kept as the previous tool: {0, 4} then tool 1 gives {0, 1}, whereas {0, 1} then
// tool 2 gives {1, 2}.
TEST(MainWndRules, ReturnTargetSkipsDubbingAndSurvivesReselecting) {
  const struct {
    const char* what;
    ToolMemory before;
    int tool;
    bool shown;
    ToolMemory after;
  } cases[] = {
      {"first selection remembers the start tool", {-1, 0}, 1, false, {0, 1}},
      {"a normal move", {0, 1}, 2, false, {1, 2}},
      {"leaving dubbing keeps the tool before it", {0, 4}, 1, false, {0, 1}},
      {"the shown tool again changes nothing", {0, 1}, 1, true, {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolMemory m = RememberSelection(c.before, c.tool, c.shown);
    EXPECT_EQ(m.previousTool, c.after.previousTool);
    EXPECT_EQ(m.currentTool, c.after.currentTool);
  }
}

TEST(MainWndRules, BadgeCountsUpTo99) {
  const struct {
    int count;
    bool visible;
    const wchar_t* text;
    int width;
  } cases[] = {{0, false, L"", 0},  {-3, false, L"", 0},   {1, true, L"1", 18},
               {9, true, L"9", 18}, {10, true, L"10", 25}, {150, true, L"99", 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    const Badge b = BadgeFor(c.count);
    EXPECT_EQ(b.visible, c.visible);
    EXPECT_EQ(b.text, c.text);
    EXPECT_EQ(b.width, c.width);
  }
}

// The answer decides only when closePer is 3, where -1 leaves the window alone; without a tray,
// hiding becomes minimising.
TEST(MainWndRules, CloseButtonFollowsTheSettingAndTheTray) {
  const struct {
    int closePer;
    int answer;
    bool tray;
    CloseAction action;
  } cases[] = {
      {1, 0, true, CloseAction::kHideToTray}, {1, 0, false, CloseAction::kMinimize},
      {2, 0, true, CloseAction::kExit},       {0, 0, true, CloseAction::kExit},
      {7, 0, true, CloseAction::kExit},       {3, -1, true, CloseAction::kNothing},
      {3, 1, true, CloseAction::kHideToTray}, {3, 1, false, CloseAction::kMinimize},
      {3, 2, true, CloseAction::kExit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closePer << "/" << c.answer << "/" << c.tray);
    EXPECT_EQ(DecideClose(c.closePer, c.answer, c.tray), c.action);
  }
}

TEST(MainWndRules, DailyReportIsAtOneOClockOfTheNextDay) {
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  const struct {
    int month;
    int day;
    int hour;
    int minute;
  } starts[] = {{1, 10, 0, 30}, {1, 10, 23, 59}, {7, 10, 12, 0}, {3, 30, 0, 30}};
  for (const auto& s : starts) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = s.month - 1;
    local.tm_mday = s.day;
    local.tm_hour = s.hour;
    local.tm_min = s.minute;
    // With -1 mktime works out summer time itself, so the July start is 12:00 on the local clock.
    local.tm_isdst = -1;
    const std::time_t now = std::mktime(&local);
    const std::time_t at = now + MsUntilNextDailyReport(now) / 1000;
    std::tm fire{};
    localtime_r(&at, &fire);
    SCOPED_TRACE(testing::Message() << s.month << "-" << s.day << " " << s.hour);
    // Adding one is enough because no start falls on its month's last day. From 00:30 on 10
    // January the report is due on the 11th, 24.5 hours later, not at 01:00 the same day.
    EXPECT_EQ(fire.tm_mday, s.day + 1);
    // Also in summer time, and on the night the clocks change.
    EXPECT_EQ(fire.tm_hour, 1);
    EXPECT_EQ(fire.tm_min, 0);
  }
  ::unsetenv("TZ");
  ::tzset();
}

TEST(MainWndRules, AdvertBoxes) {
  const Size side = SideAdvertSize(400, 120);
  EXPECT_EQ(side.cx, 280);
  EXPECT_EQ(side.cy, 86);
  // The box is 15 larger than the picture each way and centred, rounding down: (1000 - 315) / 2
  // gives 342.
  const Rect box = AlertAdvertBox(1000, 700, 300, 200);
  EXPECT_EQ(box.left, 342);
  EXPECT_EQ(box.top, 242);
  EXPECT_EQ(box.right - box.left, 315);
  EXPECT_EQ(box.bottom - box.top, 215);
  const Rect clipped = AlertAdvertBox(800, 600, 2000, 1500);
  EXPECT_EQ(clipped.left, 0);
  EXPECT_EQ(clipped.right, 800);
  EXPECT_EQ(clipped.bottom, 600);
}

TEST(MainWndRules, DisplayNameTakesTheFirstKnownName) {
  EXPECT_EQ(UserDisplayName("13800000000", "微信", "qq", "7"), L"13800000000");
  EXPECT_EQ(UserDisplayName("", "微信名", "qq", "7"), L"微信名");
  EXPECT_EQ(UserDisplayName("", "", "qq", "7"), L"qq");
  EXPECT_EQ(UserDisplayName("", "", "", "7"), L"7");
  EXPECT_EQ(UserDisplayName("", "", "", ""), L"未绑定手机");
}

}  // namespace
