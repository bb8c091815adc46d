/*
 * Checks the login window from the outside: what it accepts, what it tells the user and what it
 * sends to the test service. The first two tests feed tables to static functions of CLoginWnd and
 * open no window. The others hand WhenOpen a callback that works the open window, and only then
 * call ShowLoginWnd, which does not return before that callback has run. The callback therefore
 * has to end the window itself, by ClosePopup or by a login that succeeds. Flags set inside the
 * callback and tested after ShowLoginWnd prove that the checks were reached.
 */
#include "ui/LoginWnd.h"

#include <chrono>
#include <cstdlib>
#include <future>

#include <QPixmap>
#include <QTest>
#include <QWidget>

#include "base/FileUtil.h"
#include "duilib/UIButton.h"
#include "duilib/UITabLayout.h"
#include "ui/AccountWndFixture.h"
#include "ui/QQLoginWnd.h"
#include "ui/WexinLoginWnd.h"

using namespace DuiLib;
using namespace account_test;

namespace {

// Each kind of bad number has its own result code, though codes 3 and 4 share one message. The
// length is judged before the characters: ten digits give 2, while eleven characters ending in a
// letter give 4. A full-width digit counts as one character but not as a digit, so that row also
// gives 4 and not 2.
TEST(LoginChecks, PhoneNumbersAndCodes) {
  const struct {
    const wchar_t* phone;
    int result;
    const wchar_t* message;
  } phones[] = {
      {L"", 1, L"手机号码不能为空"},
      {L"1380000000", 2, L"手机号码长度不正确"},
      {L"138000000000", 2, L"手机号码长度不正确"},
      {L"23800000000", 3, L"手机号码格式不正确"},
      {L"1380000000a", 4, L"手机号码格式不正确"},
      {L"138 0000000", 4, L"手机号码格式不正确"},
      {L"1３800000000", 4, L"手机号码格式不正确"},
      {L"13800000000", 0, L""},
  };
  for (const auto& c : phones) {
    SCOPED_TRACE(QString::fromWCharArray(c.phone).toStdString());
    // Starting from a non-empty text proves that an accepted number clears the message: the last
    // row expects it to be empty, not left as it was.
    std::wstring message = L"stale";
    EXPECT_EQ(CLoginWnd::CheckPhoneNumber(message, c.phone), c.result);
    EXPECT_EQ(message, c.message);
  }
  // CheckVerCode answers with the message itself, and an empty one means the code is accepted.
  // Four and six digits both pass, so no single length may be demanded. Blanks, letters and
  // full-width digits are refused.
  const struct {
    const wchar_t* code;
    const wchar_t* message;
  } codes[] = {
      {L"", L"请输入验证码！"},
      {L"12a4", L"验证码错误！"},
      {L"12 4", L"验证码错误！"},
      {L"１２３４", L"验证码错误！"},
      {L"1234", L""},
      {L"061234", L""},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(QString::fromWCharArray(c.code).toStdString());
    EXPECT_EQ(CLoginWnd::CheckVerCode(c.code), c.message);
  }
}

TEST(LoginChecks, OnlyTheQrPicturesOfTheOpenPlatformAreCaptured) {
  service_test::WriteSettings({});
  // The address has to begin with the exact scheme, host and path, and something must follow the
  // last slash. The fifth row has a longer host that merely starts with the right one, and the
  // sixth carries the right address inside another one's path, so neither a search within the text
  // nor a comparison that stops at the host's last letter would do.
  const struct {
    const wchar_t* url;
    bool picture;
  } cases[] = {
      {L"https://open.weixin.qq.com/connect/qrcode/061abc", true},
      {L"https://open.weixin.qq.com/connect/qrcode/", false},
      {L"https://open.weixin.qq.com/connect/qrconnect?appid=a1", false},
      {L"http://open.weixin.qq.com/connect/qrcode/061abc", false},
      {L"https://open.weixin.qq.com.evil.example/connect/qrcode/061abc", false},
      {L"https://evil.example/https://open.weixin.qq.com/connect/qrcode/x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromWCharArray(c.url).toStdString());
    EXPECT_EQ(CLoginWnd::IsQrPictureUrl(c.url), c.picture);
    // Without an open login window nothing is captured at all.
    EXPECT_FALSE(CLoginWnd::IsQrCodeUrl(c.url));
  }
}

class PhoneLoginTest : public AccountWndTest {
 protected:
  void SetUp() override {
    AccountWndTest::SetUp();
    // The phone tab from the start: no QR page is asked for.
    CLoginWnd::SetQrMovedForTests(true);
    // The window now reads the fixture's own time, which stands still until TickAfter moves it, so
    // a minute of countdown takes no real minute.
    CLoginWnd::SetClockForTests([this] { return now; });
  }
  void TearDown() override {
    // The clock function holds a pointer to this fixture, so it is taken out before the fixture
    // goes away.
    CLoginWnd::SetClockForTests(nullptr);
    AccountWndTest::TearDown();
  }
  static CButtonUI* SendButton(CLoginWnd& w) {
    return static_cast<CButtonUI*>(w.GetPaintManager().FindControl(L"btn_login_send_ver_code"));
  }
  // A tick of the countdown's timer that comes that long after the one before.
  void TickAfter(CLoginWnd& w, std::chrono::milliseconds wait) {
    // The time moves first because the tick works out the remaining seconds from the clock; the
    // other way round every tick would show the state of the tick before.
    now += wait;
    Tick(w, CLoginWnd::kCountdownTimer);
  }

  // The countdown's clock.
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
};

// For each row the toast must name the first thing wrong, and afterwards the window must be as
// usable as before. The code button judges the number alone, so its rows may leave the code empty;
// the login button needs both.
TEST_F(PhoneLoginTest, BadInputIsExplainedAndNothingIsSent) {
  const struct {
    const wchar_t* phone;
    const wchar_t* code;
    const wchar_t* button;
    const wchar_t* toast;
  } cases[] = {
      {L"", L"1234", L"btn_login_send_ver_code", L"手机号码不能为空"},
      {L"1380000000", L"", L"btn_login_send_ver_code", L"手机号码长度不正确"},
      {L"23800000000", L"", L"btn_login_send_ver_code", L"手机号码格式不正确"},
      {L"1380000000a", L"", L"btn_login_send_ver_code", L"手机号码格式不正确"},
      {L"", L"1234", L"btn_login", L"手机号码不能为空"},
      {L"138000000001", L"1234", L"btn_login", L"手机号码长度不正确"},
      {L"13800000000", L"", L"btn_login", L"请输入验证码！"},
      {L"13800000000", L"12a4", L"btn_login", L"验证码错误！"},
      {L"13800000000", L"12 4", L"btn_login", L"验证码错误！"},
  };
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    EXPECT_EQ(static_cast<CTabLayoutUI*>(w.GetPaintManager().FindControl(L"tab_oper"))->GetCurSel(),
              1);
    for (const auto& c : cases) {
      SCOPED_TRACE(QString::fromWCharArray(c.toast).toStdString());
      SetEditText(w, L"edit_login_phone", c.phone);
      SetEditText(w, L"edit_login_ver_code", c.code);
      Press(w, c.button);
      EXPECT_EQ(ToastOn(w.GetHWND()), c.toast);
      // Centred on the login window, give or take a pixel of rounding.
      if (const CShowToastWnd* toast = CShowToastWnd::FindOn(w.GetHWND())) {
        const RECT at = toast->GetWindowRect();
        const RECT owner = w.GetWindowRect();
        // Left plus right is twice the centre, so the two sums are compared without halving. A
        // difference of 2 therefore means one pixel: edges 100 and 301 give 401, edges 50 and 350
        // give 400, which is half a pixel apart.
        EXPECT_LE(std::abs((at.left + at.right) - (owner.left + owner.right)), 2) << at.left;
        EXPECT_LE(std::abs((at.top + at.bottom) - (owner.top + owner.bottom)), 2) << at.top;
      }
      // Only a request on its way locks the window and starts the countdown; input refused on the
      // spot must do neither.
      EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
      EXPECT_TRUE(SendButton(w)->IsEnabled());
      EXPECT_EQ(SendButton(w)->GetText(), L"获取验证码");
    }
    checked = true;
    w.ClosePopup(1);
  });
  // The result is true although nobody logged in, so it cannot be read as a successful login.
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
  EXPECT_TRUE(service.Calls("home/sendcode").empty());
  EXPECT_TRUE(service.Calls("pc/login").empty());
  EXPECT_TRUE(service.Calls("pc/get-qr-code").empty());
}

// Tab from the number walks every control of the panel and comes round to the number again:
// the code, 获取验证码, 登录, the other ways in, the close button and the login kinds.
TEST_F(PhoneLoginTest, TabWalksEveryControlOfThePanel) {
  std::vector<std::wstring> walked;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    CPaintManagerUI& pm = w.GetPaintManager();
    w.GetHWND()->activateWindow();
    // If the window never becomes active the walk stays empty and the comparison at the end fails.
    if (QTest::qWaitForWindowActive(w.GetHWND())) {
      pm.FindControl(L"edit_login_phone")->SetFocus();
      // Nine steps are expected. The limit of twelve ends the walk when the focus never comes back
      // to the number, for instance when it is caught between two controls.
      for (int i = 0; i < 12; ++i) {
        duitest::KeyClick(w.GetHWND(), Qt::Key_Tab);
        CControlUI* focus = pm.GetFocus();
        walked.push_back(focus ? std::wstring(focus->GetName()) : L"(none)");
        // QV_LOGIN_TAB_SHOTS=folder keeps a picture of each step for a look by eye.
        if (const char* shots = getenv("QV_LOGIN_TAB_SHOTS")) {
          pm.UpdateLayout();
          w.GetHWND()->grab().save(
              QString::fromUtf8(shots) +
              QStringLiteral("/%1-%2.png").arg(i).arg(QString::fromStdWString(walked.back())));
        }
        if (walked.back() == L"edit_login_phone") break;
      }
    }
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_EQ(walked, (std::vector<std::wstring>{L"edit_login_ver_code", L"btn_login_send_ver_code",
                                               L"btn_login", L"btn_wechat_login", L"btn_qq_login",
                                               L"btn_close", L"opt_login_code",
                                               L"opt_login_password", L"edit_login_phone"}));
}

TEST_F(PhoneLoginTest, CodeRequestCountsDownAndARefusalEndsTheCountdown) {
  service.Succeed("home/sendcode", Json::Value(Json::objectValue));
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    SetEditText(w, L"edit_login_phone", L"13800000000");
    Press(w, L"btn_login_send_ver_code");
    // The button is locked by the click itself, without waiting for the service's reply.
    EXPECT_FALSE(SendButton(w)->IsEnabled());
    EXPECT_EQ(SendButton(w)->GetText(), L"60s后重新发送");
    TickAfter(w, std::chrono::seconds(1));
    EXPECT_EQ(SendButton(w)->GetText(), L"59s后重新发送");
    EXPECT_FALSE(SendButton(w)->IsEnabled());
    // One tick has brought 60 down to 59, so 58 more leave 1. The sixtieth tick, below, frees the
    // button.
    for (int i = 0; i < 58; ++i) TickAfter(w, std::chrono::seconds(1));
    EXPECT_EQ(SendButton(w)->GetText(), L"1s后重新发送");
    TickAfter(w, std::chrono::seconds(1));
    EXPECT_EQ(SendButton(w)->GetText(), L"获取验证码");
    EXPECT_TRUE(SendButton(w)->IsEnabled());
    // A minute has passed on the fixture's clock but hardly any real time, so the request may
    // still be on its way and has to be waited for.
    ASSERT_TRUE(WaitForCalls("home/sendcode", 1));
    EXPECT_EQ(service.Calls("home/sendcode")[0].Field("phone"), "13800000000");

    // The service refuses the next code: its reason shows and the button is usable again. The
    // refusal is held back until the button has been seen disabled while the request is out: a
    // quick reply could otherwise arrive inside the click.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    service.Handle("home/sendcode", [answered](const standin::ServiceCall&) {
      // The limit lets the service's handler go on even if the answer is never released.
      answered.wait_for(std::chrono::seconds(20));
      return standin::MakerWebService::FailureReply(0, "发送过于频繁，请稍后再试");
    });
    Press(w, L"btn_login_send_ver_code");
    EXPECT_FALSE(SendButton(w)->IsEnabled());
    answer.set_value();
    ASSERT_TRUE(WaitFor([&] { return SendButton(w)->IsEnabled(); }));
    EXPECT_EQ(SendButton(w)->GetText(), L"获取验证码");
    EXPECT_EQ(ToastOn(w.GetHWND()), L"发送过于频繁，请稍后再试");
    checked = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
  // One request for each click: neither the ticks nor the refusal sent another.
  EXPECT_EQ(service.Calls("home/sendcode").size(), 2u);
}

// A busy machine delivers the countdown's ticks late (thirty of them once took 26.6 s) and a
// timer may fire a little early: the seconds shown are those left on the clock, whatever the
// ticks.
TEST_F(PhoneLoginTest, TheCodeCountdownCountsTheClockNotTheTicks) {
  service.Succeed("home/sendcode", Json::Value(Json::objectValue));
  using std::chrono::milliseconds;
  // The rows run on from one another, and the seconds left are rounded up. After 950 ms 59.05 s
  // are left, shown as 60; after 1000 ms exactly 59. Thirty ticks of 853 ms bring the clock to
  // 26.59 s, which leaves 33.41 s and shows 34. At 59.99 s the 10 ms left still show as 1, so the
  // button is never freed early.
  const struct {
    int ticks;
    milliseconds apart;
    const wchar_t* shown;
  } steps[] = {
      {1, milliseconds(950), L"60s后重新发送"},  // early
      {1, milliseconds(50), L"59s后重新发送"},
      {30, milliseconds(853), L"34s后重新发送"},  // at 26.6 s
      {1, milliseconds(4600), L"29s后重新发送"},  // late
      {1, milliseconds(28800), L"1s后重新发送"},  // at 59.99 s
      {1, milliseconds(10), L"获取验证码"},
  };
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    SetEditText(w, L"edit_login_phone", L"13800000000");
    Press(w, L"btn_login_send_ver_code");
    EXPECT_EQ(SendButton(w)->GetText(), L"60s后重新发送");
    for (const auto& step : steps) {
      for (int i = 0; i < step.ticks; ++i) TickAfter(w, step.apart);
      EXPECT_EQ(std::wstring(SendButton(w)->GetText()), step.shown);
      EXPECT_EQ(SendButton(w)->IsEnabled(), std::wstring(step.shown) == L"获取验证码");
    }
    checked = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
}

// While the login request is out the window is locked under a busy toast. A refusal unlocks it and
// puts the service's reason in the toast's place; the second try then goes through.
TEST_F(PhoneLoginTest, AServiceErrorKeepsTheWindowAndASuccessClosesIt) {
  service.Fail("pc/login", 0, "验证码已过期");
  bool refused = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    SetEditText(w, L"edit_login_phone", L"13800000000");
    SetEditText(w, L"edit_login_ver_code", L"0612");
    Press(w, L"btn_login");
    EXPECT_EQ(ToastOn(w.GetHWND()), L"正在登录...");
    EXPECT_FALSE(IsWindowEnabled(w.GetHWND()));
    ASSERT_TRUE(WaitFor([&] { return ToastOn(w.GetHWND()) == L"验证码已过期"; }));
    EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
    EXPECT_EQ(UIMgr::Instance().GetLoginWnd().get(), &w);
    refused = true;

    // From here the service accepts the login. There is no ClosePopup in this callback: the
    // successful login has to close the window, or ShowLoginWnd would not return.
    AcceptLogin("u9");
    Press(w, L"btn_login");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(refused);
  EXPECT_EQ(UIMgr::Instance().GetLoginWnd(), nullptr);
  EXPECT_EQ(users.GetUserId(), "u9");
  // The login window is gone by now, so the good news shows on the main window.
  EXPECT_EQ(ToastOn(main->GetHWND()), L"登录成功");
  const auto calls = service.Calls("pc/login");
  ASSERT_EQ(calls.size(), 2u);
  // Nothing was typed again before the second press, so this also shows that the refusal left both
  // fields filled. The code travels as text and keeps its leading zero.
  EXPECT_EQ(calls[1].Field("phone"), "13800000000");
  EXPECT_EQ(calls[1].Field("code"), "0612");
}

// The status check finds the user logged in elsewhere while the login window is already open. The
// user is logged out, but the open window stays the only one and stays usable.
TEST_F(PhoneLoginTest, ALostLoginWhileTheWindowIsOpenOpensNoSecondOne) {
  ASSERT_TRUE(users.Login("u1", "tok-1", 1));
  service.Fail("home/singlecheck", -6, "在别处登录");
  // Posted behind the logic's own lost-login notice, so it is handled after it.
  constexpr uint32_t kMarker = 0x24F1;
  bool marked = false;
  window.RegisterHandler(kMarker, [&](uint32_t, uintptr_t, intptr_t) { marked = true; });
  bool checked = false;
  WhenOpen<CLoginWnd>([&](CLoginWnd& w) {
    EXPECT_TRUE(mgr.CheckUserStatu());
    ASSERT_TRUE(WaitFor([&] { return users.GetUserId().empty(); }));
    ASSERT_TRUE(messages.PostParamMsg(kMarker, 0));
    ASSERT_TRUE(WaitFor([&] { return marked; }));
    EXPECT_EQ(ui.loginShows, 0);
    EXPECT_EQ(UIMgr::Instance().GetLoginWnd().get(), &w);
    EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
    checked = true;
    w.ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowLoginWnd(L"", 0, 0, nullptr));
  EXPECT_TRUE(checked);
  ASSERT_TRUE(WaitForCalls("login/login-out", 1));
  // The user id is already cleared at this point, yet the logout request must still carry the
  // token of the login that was lost.
  EXPECT_EQ(service.Calls("login/login-out")[0].Header("TOKEN"), "tok-1");
}

}  // namespace
