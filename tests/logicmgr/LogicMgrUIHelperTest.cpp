/*
 * Drives LogicMgrUIHelper directly against a fake UI manager whose pages, pickers and windows
 * write "receiver.method" entries into one shared journal. Comparing the whole journal, rather
 * than searching it, makes a missing, extra or reordered call fail alike. Tables that run several
 * cases clear the journal and reopen the windows first, because a window closed for one case would
 * otherwise stay closed for the next. The user store lives in a temporary folder that belongs to
 * the fixture.
 */
#include "logicmgr/LogicMgrUIHelper.h"

#include "FakeWindows.h"
#include "base/GlobalDefine.h"
#include "logic/UserInfoMgr.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace logicmgr_test {
namespace {

using testing_support::LogCapture;
using testing_support::TempFolder;

// The two message kinds name their sender in different fields: tag1 for media results, callerTag
// for downloads. Nothing else is filled in, so routing is tested on the tag alone.
std::shared_ptr<FFMpegFuncMsg> MediaResult(const std::string& tag) {
  auto msg = std::make_shared<FFMpegFuncMsg>();
  msg->tag1 = tag;
  return msg;
}

std::shared_ptr<DownloadFileMsg> Download(const std::string& tag) {
  auto msg = std::make_shared<DownloadFileMsg>();
  msg->callerTag = tag;
  return msg;
}

class LogicMgrUIHelperTest : public ::testing::Test {
 protected:
  // Opens the windows before handing them to the helper, so a test starts with everything present
  // and closes only what it is about.
  LogicMgrUIHelperTest() : users(userFolder.wstr()), helper(users), ui(journal) {
    ui.OpenAll();
    helper.SetUIMgr(&ui);
  }

  // The declaration order matters, since members are built in this order: the user store needs the
  // folder's path, the helper needs the store, and the fake UI needs the journal. Destruction runs
  // the other way, so the folder outlives the store.
  TempFolder userFolder;
  UserInfoMgr users;
  LogicMgrUIHelper helper;
  Journal journal;
  FakeUIMgr ui;
};

// Page kinds are not tab positions; "15" is the dubbing page's pop-up; anything else that reads
// as no number reaches the text-to-speech page, as the tags always have.
TEST_F(LogicMgrUIHelperTest, MediaResultsGoToThePageOfTheirKind) {
  struct Case {
    const char* tag;
    bool ttsWndOpen;
    const char* receiver;  // journal entry, empty for nobody
  };
  // Leading digits decide, so "3abc" goes to kind 3. The number 99999999999 does not fit a 32-bit
  // int and has to be dropped, neither wrapping round to a valid page nor falling back to page 0
  // as "x" does.
  const Case cases[] = {
      {"0", true, "page0.OnTaskResult"},
      {"4", true, "page4.OnTaskResult"},
      {"5", true, "page5.OnTaskResult"},
      {"9", true, "page9.OnTaskResult"},
      {"", true, "page0.OnTaskResult"},
      {"x", true, "page0.OnTaskResult"},
      {"3abc", true, "page3.OnTaskResult"},
      {"15", true, "ttsWnd.OnTaskResult"},
      {"15", false, ""},
      {"10", true, ""},
      {"14", true, ""},
      {"-1", true, ""},
      {"16", true, ""},
      {"99999999999", true, ""},
  };
  for (const Case& c : cases) {
    journal.clear();
    // Brings back the pop-up that the "15" row without it takes away.
    ui.OpenAll();
    if (!c.ttsWndOpen) ui.ttsWnd.reset();
    helper.OnFFMpegFunc(MediaResult(c.tag));
    // An empty receiver means an empty journal, not a journal holding one empty entry.
    const Journal expected = *c.receiver ? Journal{c.receiver} : Journal{};
    EXPECT_EQ(journal, expected) << "tag '" << c.tag << "'";
  }
}

TEST_F(LogicMgrUIHelperTest, DownloadsGoToTheirPickerOrPage) {
  struct Case {
    const char* tag;
    bool pickersOpen;
    const char* receiver;
  };
  // Picker tags must match exactly: the anchor tag with a trailing space is not a picker's and
  // reads as no number, so it goes to page 0. Unlike a media result, a download tagged "15"
  // reaches nobody even while everything is open.
  const Case cases[] = {
      {MSG_SRC_PAGE_SELECT_ANCHOR_WND, true, "anchorPicker.OnDownloadFile"},
      {MSG_SRC_PAGE_SELECT_BGMUSIC_WND, true, "bgmPicker.OnDownloadFile"},
      {MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND, true, "effectPicker.OnDownloadFile"},
      // A closed picker's download is dropped, never handed to the page of kind 0.
      {MSG_SRC_PAGE_SELECT_ANCHOR_WND, false, ""},
      {MSG_SRC_PAGE_SELECT_BGMUSIC_WND, false, ""},
      {MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND, false, ""},
      {MSG_SRC_PAGE_VIDEO_DEBBING, true, "page4.OnDownloadFile"},
      {"7", true, "page7.OnDownloadFile"},
      {"", true, "page0.OnDownloadFile"},
      {"msg_src_page_select_anchor_wnd ", true, "page0.OnDownloadFile"},
      {"15", true, ""},
      {"10", true, ""},
  };
  for (const Case& c : cases) {
    journal.clear();
    ui.OpenAll();
    if (!c.pickersOpen) ui.anchorPicker = ui.bgmPicker = ui.effectPicker = nullptr;
    helper.OnDownloadFile(Download(c.tag));
    const Journal expected = *c.receiver ? Journal{c.receiver} : Journal{};
    EXPECT_EQ(journal, expected) << "tag '" << c.tag << "'";
  }
}

TEST_F(LogicMgrUIHelperTest, MissingPagesAndWindowsGetNothing) {
  // Takes away one page while the main window stays, then the main window itself, so both lookups
  // are tried with nothing to find.
  ui.mainWnd->pages.erase(4);
  helper.OnFFMpegFunc(MediaResult("4"));
  helper.OnDownloadFile(Download("4"));
  ui.mainWnd = nullptr;
  helper.OnFFMpegFunc(MediaResult("1"));
  helper.OnDownloadFile(Download("1"));
  // The default voice cannot be chosen without the main window, yet the picker is still filled.
  // That gives the first two journal entries; the about window's entry comes from the user info
  // change.
  helper.OnGetAnchorList(true);
  helper.OnUserInfoChanged();
  helper.OnTrayPopMenu(0);
  helper.OnMainWndPopMenu(2);
  helper.CloseAllPagePlayers();
  // Null messages must be ignored without a crash and without an entry.
  helper.OnFFMpegFunc(nullptr);
  helper.OnDownloadFile(nullptr);
  EXPECT_EQ(journal, (Journal{"anchorPicker.SelectStatuTab:1", "anchorPicker.BuildGroupList",
                              "about.OnLoginStateChanged"}));
}

// Once the exit has started nothing reaches a window, whatever is still open.
TEST_F(LogicMgrUIHelperTest, NothingIsDeliveredOnceDeliveryStopped) {
  // One switch has to hold back the handlers called below, so the journal is checked once after
  // all of them.
  helper.SetDelivering(false);
  helper.OnFFMpegFunc(MediaResult("0"));
  helper.OnFFMpegFunc(MediaResult("15"));
  helper.OnDownloadFile(Download(MSG_SRC_PAGE_SELECT_ANCHOR_WND));
  helper.OnGetAnchorList(true);
  helper.OnGetBgMusicList(false);
  helper.OnUserInfoChanged();
  helper.OnUserLogout(1);
  helper.OnPlugInInstallProgress(5);
  helper.OnPlugInInstallFinished(false);
  helper.OnTrayPopMenu(3);
  helper.OnMainWndPopMenu(1);
  auto login = std::make_shared<UserLoginMsg>();
  login->hasProfile = true;
  helper.OnUserLogin(login);
  // The front entry is read only when the check fails, which is when the journal has one.
  EXPECT_TRUE(journal.empty()) << journal.front();
  // The previews still close: that is part of the exit itself.
  helper.CloseAllPagePlayers();
  // Ten entries, one for each page kind from 0 to 9.
  EXPECT_EQ(journal.size(), 10u);
}

TEST_F(LogicMgrUIHelperTest, CataloguesReachTheirPickerAndTheVoiceListTheTextToSpeechPage) {
  struct Case {
    // A member pointer lets one loop body run the same checks on the four catalogue handlers.
    void (LogicMgrUIHelper::*deliver)(bool);
    std::string picker;
    bool selectsDefaultVoice;
  };
  const Case cases[] = {
      {&LogicMgrUIHelper::OnGetAnchorList, "anchorPicker", true},
      {&LogicMgrUIHelper::OnGetBgMusicList, "bgmPicker", false},
      {&LogicMgrUIHelper::OnGetAudioEffectList, "effectPicker", false},
      {&LogicMgrUIHelper::OnGetTextTemplateList, "templatePicker", false},
  };
  for (const Case& c : cases) {
    journal.clear();
    ui.OpenAll();
    (helper.*c.deliver)(true);
    // On success the page picks its default voice before the picker switches to tab 1 and rebuilds
    // its groups. On failure the picker only switches to tab 2, with no rebuild.
    Journal expected;
    if (c.selectsDefaultVoice) expected.push_back("page0.SelectDefaultAnchor");
    expected.push_back(c.picker + ".SelectStatuTab:1");
    expected.push_back(c.picker + ".BuildGroupList");
    EXPECT_EQ(journal, expected) << c.picker;

    journal.clear();
    (helper.*c.deliver)(false);
    EXPECT_EQ(journal, Journal{c.picker + ".SelectStatuTab:2"}) << c.picker;

    // With its picker closed, the voice list still lets the page choose its default voice.
    journal.clear();
    ui.anchorPicker = ui.bgmPicker = ui.effectPicker = ui.templatePicker = nullptr;
    (helper.*c.deliver)(true);
    EXPECT_EQ(journal, c.selectsDefaultVoice ? Journal{"page0.SelectDefaultAnchor"} : Journal{})
        << c.picker;
  }
}

TEST_F(LogicMgrUIHelperTest, APickerThatThrowsIsLoggedAndContained) {
  LogCapture log;
  // An exception that left the helper would fail the test by itself; the log counts show that each
  // handler reports once under its own name. One call passes true and the other false, so both
  // outcomes are covered.
  ui.anchorPicker->throwOnTab = true;
  ui.bgmPicker->throwOnTab = true;
  helper.OnGetAnchorList(true);
  helper.OnGetBgMusicList(false);
  EXPECT_EQ(log.Count(L"OnGetAnchorList except."), 1);
  EXPECT_EQ(log.Count(L"OnGetBgMusicList except."), 1);
}

TEST_F(LogicMgrUIHelperTest, LoginWindowGetsFailuresAndLoginResults) {
  auto code = std::make_shared<GetPhoneVerCodeMsg>();
  // A code that was sent gives the login window nothing to show; only the failure below reaches
  // it.
  code->isSuccess = true;
  helper.OnGetPhoneVerCode(code);
  EXPECT_TRUE(journal.empty());
  code->isSuccess = false;
  // The code is shown in decimal between brackets ahead of the text, so this one arrives as
  // "[33554432]发送失败".
  code->errorCode = 33554432;
  code->msg = "发送失败";
  helper.OnGetPhoneVerCode(code);

  auto login = std::make_shared<UserLoginMsg>();
  login->isSuccess = false;
  login->errorCode = -1;
  login->msg = "bad code";
  helper.OnUserLogin(login);
  login->isSuccess = true;
  login->errorCode = 0;
  login->msg = "";
  // Only this second login carries a profile, which is why the main and about entries follow it
  // and not the failed one.
  login->hasProfile = true;
  helper.OnUserLogin(login);
  EXPECT_EQ(journal,
            (Journal{"login.OnGetPhoneVerCodeFailed:[33554432]发送失败",
                     "login.OnLoginResult:[-1]bad code,failed", "login.OnLoginResult:[0],ok",
                     "main.OnUserLogin", "about.OnLoginStateChanged"}));

  // Closed login window: the profile still reaches the main window.
  journal.clear();
  ui.loginWnd = nullptr;
  helper.OnGetPhoneVerCode(code);
  helper.OnUserLogin(login);
  EXPECT_EQ(journal, (Journal{"main.OnUserLogin", "about.OnLoginStateChanged"}));
}

TEST_F(LogicMgrUIHelperTest, ThirdPartyResultsReachTheWindowsOfTheirKind) {
  for (const int kind : {1, 2, 3}) {
    auto info = std::make_shared<GetThirdPartLoginInfoMsg>();
    info->loginKind = kind;
    helper.OnGetThirdPartLoginInfo(info);
    auto statu = std::make_shared<GetThirdPartLoginStatuMsg>();
    statu->loginKind = kind;
    helper.OnGetThirdPartLoginStatu(statu);
  }
  // For the first pair of windows, the pop-up hears of each message before the login window does.
  // The qq window gets its messages alone.
  EXPECT_EQ(journal, (Journal{"wexin.OnGetThirdPartLoginInfo", "login.OnGetThirdPartLoginInfo",
                              "wexin.OnGetThirdPartLoginStatu", "login.OnGetThirdPartLoginStatu",
                              "qq.OnGetThirdPartLoginInfo", "qq.OnGetThirdPartLoginStatu"}));
}

TEST_F(LogicMgrUIHelperTest, PlugInInstallProgressThenCloseBeforeTheFailureToast) {
  helper.OnPlugInInstallProgress(42);
  helper.OnPlugInInstallFinished(false);
  helper.OnPlugInInstallFinished(true);
  // Without the progress window the value 50 leaves no entry, but the failure toast still appears.
  // The success before it only closed the window.
  ui.progressWnd = nullptr;
  helper.OnPlugInInstallProgress(50);
  helper.OnPlugInInstallFinished(false);
  EXPECT_EQ(journal, (Journal{"progress.SetProgressValue:42", "progress.ShowFileName:42%",
                              "progress.ClosePopup:1", "ui.ShowToast:多媒体插件安装失败!,,0",
                              "progress.ClosePopup:1", "ui.ShowToast:多媒体插件安装失败!,,0"}));
  journal.clear();
  EXPECT_EQ(helper.ShowPlugInInstallProgress(), 0);
  EXPECT_EQ(journal, Journal{"ui.ShowComonProgressWnd:正在安装多媒体插件"});
}

TEST_F(LogicMgrUIHelperTest, MenuItems) {
  // Items run in ascending order, so the journal shows their effects in that order. The main
  // window's menu hands its item number through unchanged: 6 arrives as OnConfigMenuItem:6.
  for (int item = 0; item <= 4; ++item) helper.OnTrayPopMenu(item);
  helper.OnTrayPopMenu(-1);
  helper.OnMainWndPopMenu(6);
  EXPECT_EQ(journal, (Journal{"main.ShowAndActivate", "main.ShowAndActivate", "ui.ShowAboutWnd:2",
                              "main.ShowAndActivate", "ui.ExitApp", "main.OnConfigMenuItem:6"}));
}

TEST_F(LogicMgrUIHelperTest, PreviewsCloseInTabOrderSkippingMissingPages) {
  // A gap must not end the walk: the nine remaining pages still close, and kind 5 comes last
  // because tab order differs from kind order.
  ui.mainWnd->pages.erase(7);
  helper.CloseAllPagePlayers();
  EXPECT_EQ(journal, (Journal{"page0.ClosePreview", "page1.ClosePreview", "page3.ClosePreview",
                              "page2.ClosePreview", "page4.ClosePreview", "page6.ClosePreview",
                              "page8.ClosePreview", "page9.ClosePreview", "page5.ClosePreview"}));
}

TEST_F(LogicMgrUIHelperTest, LogoutForgetsTheUserThenResetsTheMainWindow) {
  // Without a logged-in user the checks below would prove nothing, so the test stops here if the
  // login fails.
  ASSERT_TRUE(users.Login("u1", "tok", 1));
  helper.OnUserLogout(2);
  EXPECT_EQ(users.GetUserInfo(), nullptr);
  // Logging out keeps the user's entry in the list and empties only its token.
  EXPECT_EQ(users.GetUserInfoList().front()->loginToken, "");
  // Nobody logged in: only the windows are reset.
  helper.OnUserLogout(1);
  EXPECT_EQ(journal, (Journal{"main.OnUserLogout:2", "about.OnLoginStateChanged",
                              "main.OnUserLogout:1", "about.OnLoginStateChanged"}));
}

}  // namespace
}  // namespace logicmgr_test
