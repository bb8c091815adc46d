/*
 * Drives the real about window through its controls and checks what reaches the ini files,
 * ConfigMgr, the desktop opener and the fake service. A test passes its check to InWindow, which
 * registers it, shows the window on the given tab and returns once that window has closed.
 * Whatever is expected after InWindow therefore describes what outlived the window, and a second
 * InWindow proves that a new window reads it back. The settings live in files and in process-wide
 * instances, so SetUp clears the two option files before each test.
 */
#include "ui/AboutWnd.h"

#include <filesystem>

#include "base/ConfigMgr.h"
#include "base/Encoding.h"
#include "duilib/UIOption.h"
#include "duilib/UITabLayout.h"
#include "platform/IniFile.h"
#include "support/FakeDialogs.h"
#include "ui/AccountWndFixture.h"

using namespace DuiLib;
using namespace account_test;
namespace fs = std::filesystem;

namespace {

// Adds to the account fixture a clean set of option files, short readers for the window's
// controls, and InWindow, through which the tests open the window.
class AboutTest : public AccountWndTest {
 protected:
  void SetUp() override {
    AccountWndTest::SetUp();
    ASSERT_TRUE(ConfigMgr::Instance().Init());
    // The error_code overload keeps a failed removal from throwing, and a file that does not exist
    // is no error at all.
    std::error_code ec;
    fs::remove(Utf8(CAboutWnd::HwaccelIniPath()), ec);
    fs::remove(Utf8(ClosePerIni()), ec);
  }

  static std::string Utf8(const std::wstring& path) { return WideToUtf8(path); }
  static std::wstring ClosePerIni() { return GetConfigDir() + L"QvAudioIniConfig.ini"; }
  // The default of -1 tells a missing entry apart from a stored 0 or 1.
  static int StoredHwaccel() {
    return platform::GetPrivateProfileInt(L"Param", L"hwaccel", -1, CAboutWnd::HwaccelIniPath());
  }
  // The cast is unchecked, so the name must be that of an option in the window's layout.
  static COptionUI* Option(CAboutWnd& w, const wchar_t* name) {
    return static_cast<COptionUI*>(w.GetPaintManager().FindControl(name));
  }
  static std::wstring Text(CAboutWnd& w, const wchar_t* name) {
    return w.GetPaintManager().FindControl(name)->GetText().GetData();
  }
  static bool Visible(CAboutWnd& w, const wchar_t* name) {
    return w.GetPaintManager().FindControl(name)->IsVisible();
  }

  // Opens the window on the tab, runs the check in it and closes it unless the check did.
  void InWindow(int tab, const std::function<void(CAboutWnd&)>& check) {
    // Without this flag a window that never opened would skip the check, and the expectations
    // inside it would pass unnoticed.
    bool ran = false;
    // Must be registered before ShowAboutWnd, because that call comes back only after the window
    // has closed. A check added later would have no window to run in.
    WhenOpen<CAboutWnd>([&](CAboutWnd& w) {
      check(w);
      ran = true;
      // A check that pressed save or cancel may have closed the window already. Otherwise it is
      // closed here, or ShowAboutWnd would keep waiting.
      if (!w.IsClosing()) w.ClosePopup(1);
    });
    EXPECT_TRUE(UIMgr::Instance().ShowAboutWnd(tab));
    EXPECT_TRUE(ran);
    EXPECT_EQ(UIMgr::Instance().GetAboutWnd(), nullptr);
  }

  // The folder picker answers the folder the test names; none means the user cancelled.
  testing_support::FakeDialogs dialogs;
};

// Three windows in a row: the first changes each setting and cancels, the second finds the changes
// and reverses two of them, the third finds the result. The close choice goes from 3 (opt_warn) to
// 2 (opt_exit) to 1 (opt_min), and the stored hwaccel from none to 0 to 1.
TEST_F(AboutTest, EverySettingIsStoredAtOnceAndANewWindowReadsItBack) {
  // The slash at the end belongs to the expected value: a picked folder is kept with one, so this
  // path comes back unchanged.
  const std::wstring picked = folder.Wide("picked") + L"/";
  fs::create_directories(folder.Utf8("picked"));
  InWindow(1, [&](CAboutWnd& w) {
    EXPECT_TRUE(Option(w, L"opt_setting")->IsSelected());
    EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_body"))->GetCurSel(),
              1);
    // With both files removed by SetUp these are the defaults. The hwaccel one is on because the
    // fixture's channel is qvdx.
    EXPECT_TRUE(Option(w, L"opt_warn")->IsSelected());
    EXPECT_TRUE(Option(w, L"opt_video_hwaccel")->IsSelected());
    Press(w, L"opt_exit");
    EXPECT_EQ(ConfigMgr::Instance().GetClosePer(), 2);
    Press(w, L"opt_video_hwaccel");
    // Read from the file while the window is still open, which shows that the press itself stores
    // the value and not the save button.
    EXPECT_EQ(StoredHwaccel(), 0);
    dialogs.folder = picked;
    Press(w, L"btn_modify_store_path");
    EXPECT_EQ(Text(w, L"edit_store_path"), picked);
    // Cancel keeps what was stored the moment it changed.
    Press(w, L"btn_cancel_setting");
  });
  EXPECT_EQ(GetStorePath(), picked);
  InWindow(1, [&](CAboutWnd& w) {
    EXPECT_TRUE(Option(w, L"opt_exit")->IsSelected());
    EXPECT_FALSE(Option(w, L"opt_video_hwaccel")->IsSelected());
    EXPECT_EQ(Text(w, L"edit_store_path"), picked);
    Press(w, L"opt_min");
    Press(w, L"opt_video_hwaccel");
    Press(w, L"btn_save_setting");
    EXPECT_TRUE(w.IsClosing());
  });
  EXPECT_EQ(ConfigMgr::Instance().GetClosePer(), 1);
  EXPECT_EQ(StoredHwaccel(), 1);
  // Opened on another tab, the window must still have filled in the options of the settings page.
  InWindow(2, [&](CAboutWnd& w) {
    EXPECT_TRUE(Option(w, L"opt_about")->IsSelected());
    EXPECT_TRUE(Option(w, L"opt_min")->IsSelected());
    EXPECT_TRUE(Option(w, L"opt_video_hwaccel")->IsSelected());
    // rfind with position 0 can match only at the start, so this is a prefix test. The version
    // number after it is left open.
    EXPECT_EQ(Text(w, L"lbl_version").rfind(L"当前版本 ", 0), 0u);
  });
}

TEST_F(AboutTest, StoredValuesOutsideTheirRangeShowTheDefault) {
  // The valid choices are 1 to 3. A stored "5", "0", "-1" or "x" selects opt_warn and leaves
  // GetClosePer at 3, while "2" and "1" are kept as they are.
  const struct {
    const wchar_t* stored;
    const wchar_t* shown;
    int after;
  } closeChoices[] = {
      {L"5", L"opt_warn", 3}, {L"0", L"opt_warn", 3}, {L"-1", L"opt_warn", 3},
      {L"x", L"opt_warn", 3}, {L"2", L"opt_exit", 2}, {L"1", L"opt_min", 1},
  };
  for (const auto& c : closeChoices) {
    SCOPED_TRACE(Utf8(c.stored));
    ASSERT_TRUE(
        platform::WritePrivateProfileString(L"param", L"closeper", c.stored, ClosePerIni()));
    InWindow(1, [&](CAboutWnd& w) { EXPECT_TRUE(Option(w, c.shown)->IsSelected()); });
    EXPECT_EQ(ConfigMgr::Instance().GetClosePer(), c.after);
  }
  // A null stored value means no entry, and then the channel decides: on for qvdx, off for tmbr.
  // It is off for qvdx2 too, so a name that merely begins with qvdx does not count. A stored value
  // wins over the channel, and one other than 0 means on, as "7" does for tmbr.
  const struct {
    const wchar_t* channel;
    const wchar_t* stored;
    bool selected;
  } hwaccel[] = {
      {L"qvdx", nullptr, true}, {L"qvdx2", nullptr, false}, {L"tmbr", nullptr, false},
      {L"qvdx", L"0", false},   {L"tmbr", L"1", true},      {L"tmbr", L"7", true},
  };
  for (const auto& c : hwaccel) {
    SCOPED_TRACE(Utf8(c.channel) + "/" + (c.stored ? Utf8(c.stored) : "none"));
    std::error_code ec;
    // Removed for each row, so that a row without a stored value cannot be answered by an earlier
    // row's entry.
    fs::remove(Utf8(CAboutWnd::HwaccelIniPath()), ec);
    if (c.stored) {
      ASSERT_TRUE(platform::WritePrivateProfileString(L"Param", L"hwaccel", c.stored,
                                                      CAboutWnd::HwaccelIniPath()));
    }
    // Sources() hands out a function that returns this member, so it is set before the row's own
    // DataMgr initialises.
    channel = c.channel;
    DataMgr branded(Sources());
    branded.InitApplicationData();
    SetAccountServices(&mgr, &users, &branded);
    InWindow(1, [&](CAboutWnd& w) {
      EXPECT_EQ(Option(w, L"opt_video_hwaccel")->IsSelected(), c.selected);
    });
    // branded ends with this round of the loop, so the services must point back at the fixture's
    // data before then.
    SetAccountServices(&mgr, &users, &data);
  }
}

TEST_F(AboutTest, AStoreFolderThatCannotBeWrittenIsRefusedAndThePreviousOneKept) {
  // A plain file in the middle of a path makes it impossible to create a folder below it.
  folder.Write("plain-file", "x");
  const std::wstring before = GetStorePath();
  // A picked folder is judged when the picker answers, a typed one when save is pressed. The last
  // name has 250 characters, which fits a usual file name limit, so it is the length of the whole
  // path that gets it refused.
  const struct {
    const char* what;
    std::wstring folder;
    bool typed;
    const wchar_t* toast;
  } cases[] = {
      {"below a file, picked", folder.Wide("plain-file") + L"/sub/", false,
       L"该文件夹无法写入，请选择其他文件夹，已保留原目录"},
      {"kernel folder, picked", L"/proc/self/", false,
       L"该文件夹无法写入，请选择其他文件夹，已保留原目录"},
      {"below a file, typed", folder.Wide("plain-file") + L"/sub", true,
       L"该文件夹无法写入，请选择其他文件夹，已保留原目录"},
      {"relative, typed", L"store", true, L"存储目录需为完整的文件夹路径，已保留原目录"},
      {"emptied, typed", L"", true, L"存储目录需为完整的文件夹路径，已保留原目录"},
      {"blanks only, typed", L"   ", true, L"存储目录需为完整的文件夹路径，已保留原目录"},
      {"blanks and tabs only, typed", L" \t\t ", true,
       L"存储目录需为完整的文件夹路径，已保留原目录"},
      // The settings file gives back 259 units: a longer folder would be another at the next
      // start. (The field takes no more than 255 characters.)
      {"too long to be read back, picked", folder.Wide(std::string(250, 'x')), false,
       L"存储目录路径过长，请选择其他文件夹，已保留原目录"},
  };
  InWindow(1, [&](CAboutWnd& w) {
    // All cases share one window, so each refusal has to leave it open and put the previous folder
    // back in the field for the next case.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.typed) {
        SetEditText(w, L"edit_store_path", c.folder);
        Press(w, L"btn_save_setting");
        EXPECT_FALSE(w.IsClosing());
      } else {
        dialogs.folder = c.folder;
        Press(w, L"btn_modify_store_path");
      }
      EXPECT_EQ(ToastOn(w.GetHWND()), c.toast);
      EXPECT_EQ(Text(w, L"edit_store_path"), before);
      EXPECT_EQ(GetStorePath(), before);
    }
    // A cancelled picker changes nothing and says nothing.
    w.CloseToast();
    // An empty folder is how the fake picker reports a cancel.
    dialogs.folder.clear();
    Press(w, L"btn_modify_store_path");
    EXPECT_EQ(Text(w, L"edit_store_path"), before);
  });
}

// The settings file trims what it gives back: a folder kept with blanks at its end would be
// one folder for this run and another from the next start on.
TEST_F(AboutTest, AStoreFolderWithBlanksAtItsNamesEndsIsTheSameNowAndAtTheNextStart) {
  const std::wstring base = folder.Wide("stores");
  const struct {
    const char* what;
    std::wstring typed;
    bool picked;
    std::wstring used;
    const char* notMade;  // a folder under `base` that must not appear
  } cases[] = {
      {"a blank at the end, typed", base + L"/新 存储 ", false, base + L"/新 存储", "新 存储 "},
      {"a blank at the end, picked", base + L"/选 的 ", true, base + L"/选 的/", "选 的 "},
      {"blanks, a tab and an ideographic space around names", L"  " + base + L"/a \t/　b　 ", false,
       base + L"/a/b", "a \t"},
      {"a name of three blanks at the end", base + L"/c/   ", false, base + L"/c/", "c/   "},
      {"a name of blanks inside", base + L"/d/   /e", false, base + L"/d/e", "d/   "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    InWindow(1, [&](CAboutWnd& w) {
      if (c.picked) {
        dialogs.folder = c.typed;
        Press(w, L"btn_modify_store_path");
      } else {
        SetEditText(w, L"edit_store_path", c.typed);
      }
      Press(w, L"btn_save_setting");
      // If the folder was refused, the toast's text explains the failure.
      EXPECT_TRUE(w.IsClosing()) << WideToUtf8(ToastOn(w.GetHWND()));
    });
    // This run's folder, the one the file gives the next start, and the field's all agree.
    EXPECT_EQ(GetStorePath(), c.used);
    // The size of 260 includes the terminating null, which leaves 259 characters for the path.
    EXPECT_EQ(platform::GetPrivateProfileString(L"path", L"storepath", L"", 260,
                                                GetConfigDir() + L"QvAudioStorePath.txt"),
              c.used);
    EXPECT_EQ(GetStoreTempDir().rfind(c.used, 0), 0u);
    EXPECT_TRUE(fs::is_directory(Utf8(c.used)));
    // On Linux "a" and "a \t" are two different folders, so this finds one created from the text
    // before it was trimmed.
    EXPECT_FALSE(fs::exists(Utf8(base + L"/" + Utf8ToWide(c.notMade))))
        << "a folder was made under the name typed";
    InWindow(1, [&](CAboutWnd& w) { EXPECT_EQ(Text(w, L"edit_store_path"), c.used); });
  }
}

TEST_F(AboutTest, ASettingsFileThatCannotBeWrittenKeepsThePreviousChoice) {
  // Starts from 2 and not from the default 3, so that going back to the previous choice cannot be
  // confused with falling back to the default.
  ASSERT_TRUE(platform::WritePrivateProfileString(L"param", L"closeper", L"2", ClosePerIni()));
  InWindow(1, [&](CAboutWnd& w) {
    EXPECT_TRUE(Option(w, L"opt_exit")->IsSelected());
    // A folder where each file should be: nothing can replace it.
    fs::remove(Utf8(ClosePerIni()));
    // Done only once the window is open and has read the stored choice. The file has to go first,
    // as create_directories cannot replace it.
    fs::create_directories(Utf8(ClosePerIni()));
    fs::create_directories(Utf8(CAboutWnd::HwaccelIniPath()));
    Press(w, L"opt_min");
    EXPECT_EQ(ToastOn(w.GetHWND()), L"设置保存失败：配置文件夹无法写入，已保留原设置");
    EXPECT_TRUE(Option(w, L"opt_exit")->IsSelected());
    EXPECT_FALSE(Option(w, L"opt_min")->IsSelected());
    const bool hwaccel = Option(w, L"opt_video_hwaccel")->IsSelected();
    // Both failures show the same text, so the first toast is closed to make sure the next one
    // found belongs to the second press.
    w.CloseToast();
    Press(w, L"opt_video_hwaccel");
    EXPECT_EQ(ToastOn(w.GetHWND()), L"设置保存失败：配置文件夹无法写入，已保留原设置");
    EXPECT_EQ(Option(w, L"opt_video_hwaccel")->IsSelected(), hwaccel);
    Press(w, L"btn_save_setting");
    EXPECT_FALSE(w.IsClosing());
    // Frees both paths before InWindow closes the window and before other tests use the same
    // config folder.
    fs::remove_all(Utf8(ClosePerIni()));
    fs::remove_all(Utf8(CAboutWnd::HwaccelIniPath()));
  });
}

TEST_F(AboutTest, OnlyWebAddressesOfTheSettingsAreOpened) {
  // The service button is shown whenever qq_url is not empty, even if its address is then refused.
  // Opening needs a web address: file and javascript schemes, a bare path and an address with a
  // blank in it open nothing. An empty official_url falls back to a built-in address.
  const struct {
    const char* qq;
    const char* web;
    bool qqShown;
    std::vector<std::string> opened;
  } cases[] = {
      {"", "", false, {"https://www.orlunasoft.com/"}},
      {"https://kf.example/chat",
       "https://site.example/",
       true,
       {"https://kf.example/chat", "https://site.example/", "https://site.example/"}},
      {"file:///etc/passwd", "javascript:alert(1)", true, {}},
      {"/usr/bin/xterm", "http://site.example/a b", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.qq) + " | " + c.web);
    service_test::WriteSettings(
        {{"api_domain", service.Root()}, {"qq_url", c.qq}, {"official_url", c.web}});
    // The opener belongs to the fixture and gathers addresses across rows, so it is emptied to
    // hold this row's alone.
    opener.opened.clear();
    InWindow(2, [&](CAboutWnd& w) {
      EXPECT_EQ(Visible(w, L"btn_online_service"), c.qqShown);
      EXPECT_EQ(Visible(w, L"ctrl_slit_1"), c.qqShown);
      EXPECT_TRUE(Visible(w, L"btn_go_offical_web"));
      EXPECT_TRUE(Visible(w, L"hor_fun"));
      if (c.qqShown) Press(w, L"btn_online_service");
      Press(w, L"btn_go_offical_web");
      // Sends the notification a clicked link would cause, so the test need not know where the
      // link lies within the text.
      w.GetPaintManager().SendNotify(w.GetPaintManager().FindControl(L"MsgInfo_copyright"),
                                     DUI_MSGTYPE_LINK, 0);
    });
    std::vector<std::string> expected = c.opened;
    if (!c.qqShown && !expected.empty()) expected.push_back(expected.back());
    EXPECT_EQ(opener.opened, expected);
  }
}

TEST_F(AboutTest, TheUserCentreShowsWhoIsLoggedInAndLogsOut) {
  folder.Write("avatar.png", "not really a picture");
  // The name shown is the first one present of phone, wechat name, qq name and id. The avatar is
  // used if its file exists, even though this one holds no picture. A missing file or an empty
  // path gives the default image.
  const struct {
    const char* phone;
    const char* wechat;
    const char* qq;
    const char* id;
    std::wstring avatar;
    const wchar_t* name;
    std::wstring image;
  } cases[] = {
      {"13800000000", "wx", "qq", "u1", folder.Wide("avatar.png"), L"13800000000",
       folder.Wide("avatar.png")},
      {"", "微信昵称", "QQ昵称", "u1", folder.Wide("gone.png"), L"微信昵称",
       L"AboutWnd/icon_default_user.png"},
      {"", "", "QQ昵称", "u1", L"", L"QQ昵称", L"AboutWnd/icon_default_user.png"},
      {"", "", "", "u1", L"", L"u1", L"AboutWnd/icon_default_user.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + std::string("/") + c.phone + c.wechat + c.qq);
    ASSERT_TRUE(users.Login(c.id, "tok", 1));
    // A new profile for each row, so no name or avatar carries over from the row before.
    auto profile = std::make_shared<UserInfo>();
    profile->id = c.id;
    profile->phone = c.phone;
    profile->wechatname = c.wechat;
    profile->qqname = c.qq;
    profile->avatrPath = c.avatar;
    profile->loginToken = "tok";
    users.UpdateUserInfo(profile);
    InWindow(0, [&](CAboutWnd& w) {
      EXPECT_TRUE(Option(w, L"opt_user_center")->IsSelected());
      EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_user_center"))
                    ->GetCurSel(),
                1);
      CControlUI* name = w.GetPaintManager().FindControl(L"btn_login_1");
      EXPECT_EQ(std::wstring(name->GetText()), c.name);
      // The same button shows the name and starts a login, so it is disabled while somebody is
      // logged in.
      EXPECT_FALSE(name->IsEnabled());
      EXPECT_EQ(std::wstring(w.GetPaintManager().FindControl(L"btn_user_avatar")->GetBkImage()),
                c.image);
      EXPECT_TRUE(Visible(w, L"btn_quit_login"));
    });
  }
  // The user of the last row is still logged in here.
  InWindow(0, [&](CAboutWnd& w) {
    Press(w, L"btn_quit_login");
    EXPECT_EQ(users.GetUserInfo(), nullptr);
    CControlUI* name = w.GetPaintManager().FindControl(L"btn_login_1");
    EXPECT_EQ(std::wstring(name->GetText()), L"请登录");
    EXPECT_TRUE(name->IsEnabled());
    EXPECT_FALSE(Visible(w, L"btn_quit_login"));
    // The logic tells the open window that nobody is logged in any more.
    ui.GetAboutWnd()->OnLoginStateChanged();
    EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_user_center"))
                  ->GetCurSel(),
              0);
  });
  // The request runs on a worker, so it may arrive after the window has closed and has to be
  // waited for.
  ASSERT_TRUE(WaitForCalls("login/login-out", 1));
  // The user was already gone from users when the button press returned, yet the request must
  // still carry that user's token.
  EXPECT_EQ(service.Calls("login/login-out")[0].Header("TOKEN"), "tok");
}

TEST_F(AboutTest, LoggingInFromTheUserCentreRefreshesIt) {
  // The flag is static and outlives the test, but the fixture's SetUp and TearDown both set it
  // back to false.
  CLoginWnd::SetQrMovedForTests(true);
  // The service's answers must be in place before the login button is pressed below.
  AcceptLogin("u5");
  InWindow(0, [&](CAboutWnd& w) {
    // Registered before the press that opens the login window. That press returns after the login
    // is over, so the expectations following it can look at the result at once.
    WhenOpen<CLoginWnd>([&](CLoginWnd& login) {
      EXPECT_EQ(login.GetOwner(), w.GetHWND());
      SetEditText(login, L"edit_login_phone", L"13900000000");
      SetEditText(login, L"edit_login_ver_code", L"2468");
      Press(login, L"btn_login");
    });
    Press(w, L"btn_login_1");
    EXPECT_EQ(users.GetUserId(), "u5");
    // The service's profile has a nickname and no phone, so the nickname is the name shown.
    EXPECT_EQ(std::wstring(w.GetPaintManager().FindControl(L"btn_login_1")->GetText()), L"nick-u5");
    EXPECT_EQ(ToastOn(w.GetHWND()), L"登录成功");
  });
}

}  // namespace
