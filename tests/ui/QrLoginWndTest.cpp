/*
 * Runs the WeChat and QQ scan logins against a scripted web service and a fake browser. The
 * service gives a page address and a state, the window shows the page and then asks pc/wait-loop
 * with that state until a scan is confirmed, and the login follows. Answers come back as task
 * messages through the fixture's window, so they are delivered only while a message loop runs.
 * Tests tick the poll and hand-over timers by hand instead of waiting for them, and read the
 * service's call list to see what was asked.
 */
#include "ui/QQLoginWnd.h"
#include "ui/WexinLoginWnd.h"

#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "Task/UserMgrMsg.h"
#include "base/Encoding.h"
#include "base/FileUtil.h"
#include "duilib/UITabLayout.h"
#include "logic/MsgIds.h"
#include "ui/AccountWndFixture.h"

using namespace DuiLib;
using namespace account_test;
using standin::MakerWebService;

namespace {

class QrLoginTest : public AccountWndTest {
 protected:
  void SetUp() override {
    AccountWndTest::SetUp();
    // Passes finished task runs on to the message dispatcher, which brings the answers to the
    // windows. The count goes up after the dispatch, so a test that waits for it knows the answer
    // has been delivered.
    window.RegisterHandler(MSG_TASK_RUN_ENDED, [this](uint32_t, uintptr_t wParam, intptr_t lParam) {
      messages.OnMsgTaskRunEnded(wParam, lParam);
      ++runsEnded;
    });
  }

  // Scan-status polls answer "not scanned yet" until the count-th, which confirms the scan.
  void ConfirmScanAtPoll(int count, const std::string& unionId) {
    // With a count of 3 the first two polls get "not scanned" and the third gets the union id.
    // Later polls would be confirmed as well, since the test is for at least the count.
    service.Handle("pc/wait-loop", [this, count, unionId](const standin::ServiceCall&) {
      Json::Value scan;
      scan["unionid"] = unionId;
      scan["nickname"] = "nick-" + unionId;
      return ++polls >= count ? MakerWebService::SuccessReply(scan)
                              : MakerWebService::FailureReply(0, "not scanned");
    });
  }

  // Lets each poll after the first go as soon as its timer is armed, up to the count-th.
  template <class W>
  void DrivePolls(W& w, DuiLib::UINT_PTR timer, std::size_t count) {
    // Starts at 2 because the window sends the first poll itself; a count of 3 drives polls 2 and
    // 3.
    for (std::size_t poll = 2; poll <= count; ++poll) {
      ASSERT_TRUE(
          WaitFor([&] { return w.IsPollArmed() || service.Calls("pc/wait-loop").size() >= poll; }));
      // The wait also ends when the timer has fired by itself and the poll has reached the
      // service; then there is nothing left to tick. The window may also have closed by now.
      if (w.IsPollArmed() && w.GetHWND()) Tick(w, timer);
      ASSERT_TRUE(WaitForCalls("pc/wait-loop", poll));
    }
  }

  // An answer with just the login kind set and the success flag left alone, for handing to a
  // window without going through the service.
  static std::shared_ptr<GetThirdPartLoginStatuMsg> NotScanned(int kind) {
    auto msg = std::make_shared<GetThirdPartLoginStatuMsg>();
    msg->loginKind = kind;
    return msg;
  }

  // Atomic because the service's handler raises it on the server's thread while the tests read it
  // on theirs.
  std::atomic<int> polls{0};
  int runsEnded = 0;
};

TEST_F(QrLoginTest, TheLoginWindowShowsTheCapturedQrAndPollsUntilTheScanLogsIn) {
  ConfirmScanAtPoll(3, "un-7");
  AcceptLogin("u7");
  // An ASSERT inside the callback leaves just the lambda, so the flag tells the test body whether
  // the steps ran to their end.
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    FakeBrowserControl* browser = BrowserOf(w);
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->owner.contextMenuDisabled);
    ASSERT_TRUE(WaitFor([&] { return !browser->loads.empty(); }));
    EXPECT_EQ(browser->loads, std::vector<std::wstring>{Utf8ToWide(kQrPage)});
    EXPECT_EQ(w.GetQrState(), "st-1");
    // The page itself and responses of other hosts are not captured.
    EXPECT_FALSE(browser->Respond(Utf8ToWide(kQrPage), "<html>"));
    EXPECT_FALSE(browser->Respond(L"https://evil.example/connect/qrcode/061abc", "x"));

    // The captured bytes go to a file in the temporary folder, the label shows that file as its
    // background, and its waiting text is cleared.
    ASSERT_TRUE(browser->Respond(kQrPicture, "JPEG-1"));
    const std::wstring picture = GetStoreTempDir() + L"wechatcode.jpg";
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(bytes, picture));
    EXPECT_EQ(bytes, "JPEG-1");
    CControlUI* code = w.GetPaintManager().FindControl(L"lbl_wechat_qrcode");
    EXPECT_EQ(std::wstring(code->GetBkImage()), picture);
    EXPECT_EQ(std::wstring(code->GetText()), L"");
    // The first poll follows the captured picture, with no timer ticked.
    ASSERT_TRUE(WaitForCalls("pc/wait-loop", 1));
    // A fresh picture of the page replaces the file and starts no second chain of polls.
    ASSERT_TRUE(browser->Respond(kQrPicture, "JPEG-2"));
    bytes.clear();
    ASSERT_TRUE(ReadFileToString(bytes, picture));
    EXPECT_EQ(bytes, "JPEG-2");
    // The third poll confirms the scan, and the login that follows closes the window; nothing here
    // does it.
    DrivePolls(w, CLoginWnd::kScanPollTimer, 3);
    checked = true;
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_EQ(users.GetUserId(), "u7") << service.Calls("pc/login").size() << " logins";
  EXPECT_EQ(ToastOn(main->GetHWND()), L"登录成功");
  const auto calls = service.Calls("pc/wait-loop");
  // Exactly three: a second chain of polls started by the second picture would show as extra
  // calls.
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) EXPECT_EQ(call.Field("state"), "st-1");
}

// A QR page the service does not give (a failure, or an answer without its address) is told,
// and the panel stops saying that the code is on its way.
TEST_F(QrLoginTest, TheLoginWindowSaysSoWhenNoQrPageComes) {
  const struct {
    const char* name;
    bool fails;
  } cases[] = {{"an answer without an address", false}, {"a failure", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.fails) {
      service.Fail("pc/get-qr-code", 0, "service busy");
    } else {
      Json::Value qr;
      // A state without a page address: the request succeeds, but there is nothing to load.
      qr["state"] = "st-1";
      service.Succeed("pc/get-qr-code", qr);
    }
    bool checked = false;
    WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
      CControlUI* code = w.GetPaintManager().FindControl(L"lbl_wechat_qrcode");
      ASSERT_NE(code, nullptr);
      ASSERT_TRUE(WaitFor([&] { return ToastOn(w.GetHWND()) == L"打开微信扫码登录页面失败!"; }));
      // The message stands in the label too, where it remains after the toast has gone.
      EXPECT_EQ(std::wstring(code->GetText()), L"打开微信扫码登录页面失败!");
      EXPECT_TRUE(BrowserOf(w)->loads.empty());
      checked = true;
      w.ClosePopup(1);
    });
    EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
    EXPECT_TRUE(checked);
  }
  // Checked after both cases: without a page there is no scan to ask about.
  EXPECT_TRUE(service.Calls("pc/wait-loop").empty());
}

TEST_F(QrLoginTest, TheLoginWindowPollsOnlyWhileItsQrTabShows) {
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    FakeBrowserControl* browser = BrowserOf(w);
    ASSERT_TRUE(WaitFor([&] { return !browser->loads.empty(); }));
    ASSERT_TRUE(browser->Respond(kQrPicture, "JPEG"));
    ASSERT_TRUE(WaitFor([&] { return w.IsPollArmed(); }));
    Press(w, L"btn_phone_login");
    auto* tab = static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_oper"));
    EXPECT_EQ(tab->GetCurSel(), 1);
    // Switching to the phone tab takes the armed timer down, so no poll is due while the code is
    // hidden.
    EXPECT_FALSE(w.IsPollArmed());
    EXPECT_FALSE(w.GetPaintManager().FindControl(L"btn_phone_login")->IsVisible());
    // A "not scanned" answer while the phone tab shows starts nothing.
    helper.OnGetThirdPartLoginStatu(NotScanned(1));
    EXPECT_FALSE(w.IsPollArmed());

    // Back on the QR tab the scan is asked for at once and polling goes on.
    const std::size_t before = service.Calls("pc/wait-loop").size();
    Press(w, L"btn_wechat_login");
    EXPECT_EQ(tab->GetCurSel(), 0);
    ASSERT_TRUE(WaitForCalls("pc/wait-loop", before + 1));
    ASSERT_TRUE(WaitFor([&] { return w.IsPollArmed(); }));
    checked = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(users.GetUserId().empty());
}

TEST_F(QrLoginTest, WithoutAPictureInTimeTheWeChatWindowTakesOverForTheRestOfTheRun) {
  bool handedOver = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    // The page is loaded but no picture is ever answered, which is the state the hand-over timer
    // is meant for.
    ASSERT_TRUE(WaitFor([&] { return !BrowserOf(w)->loads.empty(); }));
    // Registered before the tick, because the tick opens the WeChat window and does not return
    // until that window has closed.
    WhenHostOpen<CWexinLoginWnd>([&](CWexinLoginWnd& wx) {
      EXPECT_EQ(wx.GetTitle(), L"微信登录");
      EXPECT_EQ(BrowserOf(wx)->navigations, std::vector<std::wstring>{Utf8ToWide(kQrPage)});
      // The separate window goes on with the page and state already fetched, so no second code is
      // asked for.
      EXPECT_EQ(wx.GetScene(), "st-1");
      EXPECT_TRUE(WaitForCalls("pc/wait-loop", 1));
      FakeBrowserControl* browser = BrowserOf(wx);
      Press(wx, L"btn_close");
      // The browser goes first, and once.
      EXPECT_EQ(browser->closes, 1);
    });
    Tick(w, CLoginWnd::kQrHandOverTimer);
    // The move is remembered for the class and not for this window, which is why the login window
    // opened later starts on the phone tab.
    EXPECT_TRUE(CLoginWnd::IsQrMovedToOwnWindow());
    EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_oper"))->GetCurSel(),
              1);
    EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
    handedOver = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  ASSERT_TRUE(handedOver);
  EXPECT_EQ(service.Calls("pc/wait-loop")[0].Field("state"), "st-1");

  // A later login window opens on the phone tab; its WeChat button opens the separate window,
  // which takes the page the logic hands it.
  const std::size_t pages = service.Calls("pc/get-qr-code").size();
  bool reopened = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_oper"))->GetCurSel(),
              1);
    EXPECT_TRUE(BrowserOf(w)->loads.empty());
    WhenHostOpen<CWexinLoginWnd>([&](CWexinLoginWnd& wx) {
      ASSERT_TRUE(WaitFor([&] { return !BrowserOf(wx)->navigations.empty(); }));
      EXPECT_EQ(BrowserOf(wx)->navigations[0], Utf8ToWide(kQrPage));
      EXPECT_EQ(wx.GetScene(), "st-1");
      // Closes the window by the system command this time, where the first part used its button.
      wx.SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    });
    Press(w, L"btn_wechat_login");
    EXPECT_TRUE(BrowserOf(w)->loads.empty());
    EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
    reopened = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(reopened);
  EXPECT_EQ(service.Calls("pc/get-qr-code").size(), pages + 1);
}

TEST_F(QrLoginTest, TheQQWindowPollsUntilTheServiceReportsTheLogin) {
  ConfirmScanAtPoll(3, "qq-un");
  AcceptLogin("u8");
  bool checked = false;
  WhenHostOpen<CQQLoginWnd>([&](CQQLoginWnd& w) {
    EXPECT_EQ(w.GetTitle(), L"QQ登录");
    FakeBrowserControl* browser = BrowserOf(w);
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !browser->navigations.empty(); }));
    EXPECT_EQ(browser->navigations, std::vector<std::wstring>{Utf8ToWide(kQQPage)});
    EXPECT_EQ(w.GetScene(), "qq-1");
    // A result while the timer is armed arms it again, once.
    ASSERT_TRUE(WaitFor([&] { return w.IsPollArmed() || polls >= 2; }));
    DrivePolls(w, CThirdPartLoginWnd::kPollTimer, 3);
    checked = true;
  });
  // The page is asked for before the window exists. The answer is delivered once the window's loop
  // runs and fills the window, which is opened with an empty address and scene.
  EXPECT_NE(mgr.GetQQLoginUrl(""), 0);
  EXPECT_TRUE(UIMgr::Instance().ShowQQLoginWnd(nullptr, "", ""));
  EXPECT_TRUE(checked);
  EXPECT_EQ(UIMgr::Instance().GetQQLoginWnd(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  const auto calls = service.Calls("pc/wait-loop");
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& call : calls) EXPECT_EQ(call.Field("state"), "qq-1");
  // The window closes on the confirmed scan, and the login may still be under way then, so the
  // user id is waited for.
  ASSERT_TRUE(WaitFor([&] { return users.GetUserId() == "u8"; }));
}

TEST_F(QrLoginTest, APageThatCannotBeHadIsReportedAndNothingIsPolled) {
  const struct {
    const char* path;
    bool qq;
    const wchar_t* toast;
  } cases[] = {
      {"pc/qq-code", true, L"打开QQ扫码登录页面失败!"},
      {"pc/get-qr-code", false, L"打开微信扫码登录页面失败!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    service.Fail(c.path, 0, "service busy");
    // Takes the shared base class, so the same steps serve both the QQ and the WeChat window.
    const auto check = [&](CThirdPartLoginWnd& w) {
      // The notice appears on the main window, not on the login window, which stays open until its
      // button is pressed.
      ASSERT_TRUE(WaitFor([&] { return ToastOn(main->GetHWND()) == c.toast; }));
      EXPECT_FALSE(w.IsPollArmed());
      EXPECT_TRUE(BrowserOf(w)->navigations.empty());
      Press(w, L"btn_close");
    };
    if (c.qq) {
      WhenHostOpen<CQQLoginWnd>(check);
      mgr.GetQQLoginUrl("");
      EXPECT_TRUE(UIMgr::Instance().ShowQQLoginWnd(nullptr, "", ""));
    } else {
      WhenHostOpen<CWexinLoginWnd>(check);
      mgr.GetWeChatQrCode("");
      EXPECT_TRUE(UIMgr::Instance().ShowWexinLoginWnd(nullptr, "", ""));
    }
  }
  EXPECT_TRUE(service.Calls("pc/wait-loop").empty());
}

TEST_F(QrLoginTest, AnswersAfterTheWindowHasClosedReachNobody) {
  // The poll's answer is held until the window has closed: a quick service would otherwise
  // answer while the window is still open. Shared, as the server thread may outlive the case.
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    // The flag is set under the lock, so a handler about to wait can't miss it, and one that comes
    // later finds it set and does not wait at all.
    void Open() {
      {
        std::lock_guard<std::mutex> guard(lock);
        closed = true;
      }
      changed.notify_all();
    }
  };
  const auto gate = std::make_shared<Gate>();
  service.Handle("pc/wait-loop", [gate](const standin::ServiceCall&) {
    std::unique_lock<std::mutex> guard(gate->lock);
    // Bounded, so that the server's thread gets free even if the test stops before opening the
    // gate.
    gate->changed.wait_for(guard, std::chrono::seconds(60), [&] { return gate->closed; });
    return MakerWebService::FailureReply(0, "not scanned");
  });
  std::shared_ptr<CThirdPartLoginWnd> held;
  WhenHostOpen<CWexinLoginWnd>([&](CWexinLoginWnd& w) {
    // Opened with a page and a scene: the page shows and polling starts at once.
    EXPECT_EQ(BrowserOf(w)->navigations, std::vector<std::wstring>{L"https://login.example/qr"});
    // Keeps the window object alive after UIMgr has let go of it, as a handler in the middle of
    // its work would.
    held = UIMgr::Instance().GetWexinLoginWnd();
    Press(w, L"btn_close");
    gate->Open();
  });
  EXPECT_TRUE(UIMgr::Instance().ShowWexinLoginWnd(nullptr, "https://login.example/qr", "sc-9"));
  EXPECT_EQ(UIMgr::Instance().GetWexinLoginWnd(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
  // The poll started at the opening answers now, to nobody.
  ASSERT_TRUE(WaitFor([&] { return runsEnded >= 1; }));
  EXPECT_EQ(service.Calls("pc/wait-loop").at(0).Field("state"), "sc-9");
  // A handler that still holds the window finds it closed: no poll, no second close.
  ASSERT_NE(held, nullptr);
  held->OnGetThirdPartLoginStatu(NotScanned(1));
  EXPECT_FALSE(held->IsPollArmed());
  auto done = NotScanned(1);
  // A success would normally close the window; on one already closed it must do nothing.
  done->isSuccess = true;
  held->OnGetThirdPartLoginStatu(done);
  held.reset();
  // Still the single poll from the opening: neither late answer started another.
  EXPECT_EQ(service.Calls("pc/wait-loop").size(), 1u);
}

TEST_F(QrLoginTest, APageWithoutASceneShowsNothingUntilThePageArrives) {
  WhenHostOpen<CQQLoginWnd>([&](CQQLoginWnd& w) {
    // The address alone is not enough: without a scene there would be nothing to poll with, so the
    // page is not shown either.
    EXPECT_TRUE(BrowserOf(w)->navigations.empty());
    EXPECT_FALSE(w.IsPollArmed());
    // Maximise and restore swap their buttons.
    CPaintManagerUI& pm = w.GetPaintManager();
    Press(w, L"btn_max");
    EXPECT_FALSE(pm.FindControl(L"btn_max")->IsVisible());
    EXPECT_TRUE(pm.FindControl(L"btn_restore")->IsVisible());
    Press(w, L"btn_restore");
    EXPECT_TRUE(pm.FindControl(L"btn_max")->IsVisible());
    EXPECT_FALSE(pm.FindControl(L"btn_restore")->IsVisible());
    // So do the window manager's own maximise and restore.
    w.GetHWND()->windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(WaitFor([&] { return pm.FindControl(L"btn_restore")->IsVisible(); }));
    EXPECT_FALSE(pm.FindControl(L"btn_max")->IsVisible());
    w.GetHWND()->windowHandle()->setWindowStates(Qt::WindowNoState);
    ASSERT_TRUE(WaitFor([&] { return pm.FindControl(L"btn_max")->IsVisible(); }));
    EXPECT_FALSE(pm.FindControl(L"btn_restore")->IsVisible());
    Press(w, L"btn_close");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowQQLoginWnd(nullptr, "https://graph.qq.com/x", ""));
  EXPECT_TRUE(service.Calls("pc/wait-loop").empty());
}

}  // namespace
