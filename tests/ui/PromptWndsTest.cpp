/*
 * Drives the close question, the progress window and the feedback window as a user would, and
 * checks what they show, return and send. A test hands its steps to WhenOpen before the call that
 * shows the window; the steps run inside that window's loop, and the checks after the call see the
 * finished outcome. Choices and feedback leave the windows through replaceable static hooks, which
 * the fixtures set and take out again, so the hooks must not outlive the fixture they capture.
 */
#include "ui/ClientCloseTipWnd.h"
#include "ui/ComonProgressWnd.h"
#include "ui/FeedbackWnd.h"

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <atomic>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "Task/CommitFeedbackTask.h"
#include "base/ConfigMgr.h"
#include "duilib/UICheckBox.h"
#include "duilib/UIEdit.h"
#include "duilib/UIOption.h"
#include "duilib/UIProgress.h"
#include "duilib/UIRichEdit.h"
#include "net/HttpGlobal.h"
#include "net/ServiceTestSupport.h"
#include "platform/Unicode.h"
#include "service/MakerWebService.h"
#include "ui/SharedWndFixture.h"
#include "ui/ShowToastWnd.h"

using namespace DuiLib;
using shared_wnd_test::SharedWndTest;

namespace {

class CloseTipTest : public SharedWndTest {
 protected:
  void SetUp() override {
    SharedWndTest::SetUp();
    // Stands in for the settings: the choice is recorded, and true reports it as stored.
    CClientCloseTipWnd::SetRemember([this](int choice) {
      remembered.push_back(choice);
      return true;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the fixture does.
    CClientCloseTipWnd::SetRemember(nullptr);
    SharedWndTest::TearDown();
  }
  std::vector<int> remembered;
};

TEST_F(CloseTipTest, TheThreeWaysOutOfTheQuestion) {
  struct Case {
    const char* what;
    std::function<void(CClientCloseTipWnd&)> act;
    // What the question writes back: 1 with the preselected opt_min, 2 with opt_exit, -1 when it
    // is cancelled or closed.
    int choice;
    // Stays empty when the box is unticked or the question is left without OK.
    std::vector<int> remembered;
  } cases[] = {
      {"OK as it opens", [](CClientCloseTipWnd& w) { ClickNamed(w, L"btn_ok"); }, 1, {1}},
      {"exit, remembered",
       [](CClientCloseTipWnd& w) {
         ClickNamed(w, L"opt_exit");
         ClickNamed(w, L"btn_ok");
       },
       2,
       {2}},
      {"exit, not remembered",
       [](CClientCloseTipWnd& w) {
         ClickNamed(w, L"opt_exit");
         // The box starts ticked, so this click unticks it: the choice is still 2, but nothing
         // goes to the hook.
         ClickNamed(w, L"checkbox");
         ClickNamed(w, L"btn_ok");
       },
       2,
       {}},
      {"cancel", [](CClientCloseTipWnd& w) { ClickNamed(w, L"btn_cancel"); }, -1, {}},
      {"close button", [](CClientCloseTipWnd& w) { ClickNamed(w, L"btn_close"); }, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    remembered.clear();
    WhenOpen<CClientCloseTipWnd>([&c](CClientCloseTipWnd& w) {
      CPaintManagerUI& pm = w.GetPaintManager();
      // Checked on every pass, because a new window must start from the defaults again even after
      // a pass that chose exit or unticked the box.
      EXPECT_TRUE(static_cast<COptionUI*>(pm.FindControl(L"opt_min"))->IsSelected());
      EXPECT_TRUE(static_cast<CCheckBoxUI*>(pm.FindControl(L"checkbox"))->GetCheck());
      EXPECT_EQ(w.GetTitle(), L"关闭提醒");
      c.act(w);
    });
    // 99 is none of the possible answers, so a result that was not written shows up.
    int choice = 99;
    // The call returns true for a cancelled question too; the way out is told by choice alone.
    EXPECT_TRUE(UIMgr::Instance().ShowClientCloseTipWnd(choice));
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(remembered, c.remembered);
  }
}

TEST_F(CloseTipTest, TheRememberedChoiceLandsInTheSettingsFile) {
  // Takes out the recording hook that SetUp installed, so the choice goes the window's own way
  // into ConfigMgr.
  CClientCloseTipWnd::SetRemember(nullptr);
  // Static because ConfigMgr is one instance for the process and was pointed at this folder; the
  // folder must not vanish when the test ends.
  static QTemporaryDir dir;
  const std::wstring folder = dir.path().toStdWString() + L"/";
  ASSERT_TRUE(ConfigMgr::Instance().Init(folder));
  WhenOpen<CClientCloseTipWnd>([](CClientCloseTipWnd& w) {
    ClickNamed(w, L"opt_exit");
    ClickNamed(w, L"btn_ok");
  });
  int choice = 0;
  ASSERT_TRUE(UIMgr::Instance().ShowClientCloseTipWnd(choice));
  EXPECT_EQ(ConfigMgr::Instance().GetClosePer(), 2);
}

using ProgressTest = SharedWndTest;

TEST_F(ProgressTest, TheOwnerDrivesItAndTheUserCannotCloseIt) {
  std::vector<int> shown;
  bool ownerClosed = false;
  WhenOpen<CComonProgressWnd>([&](CComonProgressWnd& w) {
    CPaintManagerUI& pm = w.GetPaintManager();
    // Without SetClosable the window opens disabled and hides its close button; the next test
    // turns that on and finds both the other way round.
    EXPECT_FALSE(IsWindowEnabled(w.GetHWND()));
    EXPECT_FALSE(pm.FindControl(L"btn_close")->IsVisible());
    EXPECT_FALSE(pm.FindControl(L"btn_open")->IsVisible());
    auto* action = static_cast<CLabelUI*>(pm.FindControl(L"lb_action"));
    // Plain text is wrapped in font and colour markup. Text that brings its own markup is left as
    // it is, which the next test checks.
    EXPECT_EQ(action->GetText(), L"<f 1><c #2c2c2c>正在安装多媒体插件</c></f>");
    EXPECT_EQ(action->GetFixedWidth(), 370);
    EXPECT_FALSE(pm.FindControl(L"lb_filename")->IsVisible());
    // The owner's steps, as the plug-in installation's results arrive in the window's loop.
    auto wnd = UIMgr::Instance().GetComonProgressWnd();
    // The owner reaches the window through UIMgr, so that pointer must be the very window now
    // open.
    ASSERT_EQ(wnd.get(), &w);
    for (int percent : {10, 55, 100}) {
      wnd->SetProgressValue(percent);
      wnd->ShowFileName(std::to_wstring(percent) + L"%");
      shown.push_back(static_cast<CProgressUI*>(pm.FindControl(L"pro_action"))->GetValue());
    }
    // The file name takes its room from the action text: 370 wide while it is hidden, then 270
    // plus 100 for the name.
    EXPECT_EQ(action->GetFixedWidth(), 270);
    EXPECT_EQ(pm.FindControl(L"lb_filename")->GetFixedWidth(), 100);
    EXPECT_EQ(pm.FindControl(L"lb_filename")->GetText(), L"100%");
    EXPECT_TRUE(pm.FindControl(L"lb_filename")->IsVisible());
    // A user's Esc and close command change nothing.
    PressKey(w, Qt::Key_Escape);
    // The close comes a little later, from the loop, so Esc has time to act first. Had Esc ended
    // the window, the show call would return with ownerClosed still false.
    QTimer::singleShot(30, [&w, &ownerClosed]() {
      ownerClosed = true;
      static_cast<IComonProgressWnd&>(w).ClosePopup(1);
    });
  });
  EXPECT_TRUE(UIMgr::Instance().ShowComonProgressWnd(L"正在安装多媒体插件"));
  EXPECT_TRUE(ownerClosed);
  EXPECT_EQ(shown, (std::vector<int>{10, 55, 100}));
  // UIMgr gives up its pointer once the window is gone, and the main window takes input again.
  EXPECT_EQ(UIMgr::Instance().GetComonProgressWnd(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(main->GetHWND()));
}

TEST_F(ProgressTest, AutoAdvanceStepsUpToItsLimitAndMarkupIsKept) {
  EXPECT_EQ(CComonProgressWnd::MakeActionText(L"<c #ff0000>失败</c>"), L"<c #ff0000>失败</c>");
  CComonProgressWnd wnd(L"正在处理");
  // The second argument is the limit: the step must reach 5 and stay there.
  wnd.SetAutoAdvance(1, 5);
  wnd.SetClosable(true);
  WhenOpen<CComonProgressWnd>([&](CComonProgressWnd& w) {
    EXPECT_TRUE(IsWindowEnabled(w.GetHWND()));
    EXPECT_TRUE(w.GetPaintManager().FindControl(L"btn_close")->IsVisible());
    duitest::RunUntil([&w] { return w.GetStep() >= 5; });
    // The condition can't come true, so this just lets the loop run on for a while. A step past
    // the limit would then show as 6 below.
    duitest::RunUntil([] { return false; }, 20);
    EXPECT_EQ(w.GetStep(), 5);
    EXPECT_EQ(static_cast<CProgressUI*>(w.GetPaintManager().FindControl(L"pro_action"))->GetValue(),
              5);
    ClickNamed(w, L"btn_close");
  });
  // Shown directly rather than through UIMgr, from an object on the stack; the call returns once
  // btn_close has ended the window, and the handle is null by then.
  wnd.ShowPopupCentered(nullptr, 1);
  EXPECT_EQ(wnd.GetHWND(), nullptr);
}

TEST(FeedbackCounter, CountsUtf16CodeUnits) {
  EXPECT_EQ(CFeedbackWnd::CounterText(L""), L"0 / 500");
  EXPECT_EQ(CFeedbackWnd::CounterText(L"声音太小"), L"4 / 500");
  // One unit for the letter and two for the character beyond U+FFFF, which UTF-16 writes as a
  // surrogate pair, make 3, even where a wide string holds it as one element.
  EXPECT_EQ(CFeedbackWnd::CounterText(L"a\U0001F600"), L"3 / 500");
  // The counter reports the true length and does not cap it at 500.
  EXPECT_EQ(CFeedbackWnd::CounterText(std::wstring(600, L'x')), L"600 / 500");
}

// The feedback window over the fake maker service, sending through the feedback task on a
// thread of its own as the task manager would.
class FeedbackTest : public SharedWndTest {
 protected:
  static void SetUpTestSuite() { HttpGlobalInit(); }
  void SetUp() override {
    SharedWndTest::SetUp();
    ASSERT_TRUE(service.Start());
    // The service must be running first, since its address is what the settings point the requests
    // at.
    service_test::WriteSettings({{"api_domain", service.Root()}});
    CFeedbackWnd::SetSender([this](const std::string& content, const std::string& contact,
                                   std::function<void(bool)> done) {
      auto task = std::make_shared<CommitFeedbackTask>();
      task->SetParam(
          {service_test::kProduct, service_test::kChannel, "tok", "u-1", service_test::kDevice, ""},
          content, contact);
      task->SetDone(std::move(done));
      // Counted before the task is launched, so zero means that the window did not call the sender
      // at all.
      ++sends;
      // The future is kept because one from std::async waits in its destructor; dropping it here
      // would block the window until the request was over.
      runs.push_back(std::async(std::launch::async, [task] {
        TaskContext context;
        task->Run(&context);
      }));
    });
  }
  void TearDown() override {
    // The tasks use the service and the window's callback, so they must have ended before the
    // fixture is taken apart.
    for (auto& run : runs) run.wait();
    CFeedbackWnd::SetSender(nullptr);
    SharedWndTest::TearDown();
  }
  static void Type(CFeedbackWnd& w, const wchar_t* name, const std::wstring& text) {
    CControlUI* edit = w.GetPaintManager().FindControl(name);
    // Into the native editor, as typing goes, so the window hears of each change.
    if (auto* rich = dynamic_cast<CRichEditUI*>(edit)) {
      rich->GetTextEdit()->clear();
      rich->GetTextEdit()->insertPlainText(QString::fromStdWString(text));
      return;
    }
    edit->SetText(text.c_str());
  }
  // Flattens each feedback request to its content and phone parts in the order they were sent,
  // such as "content=abc;phone=123;", and leaves other parts out. The list covers all requests
  // since the test began.
  std::vector<std::string> Forms() {
    std::vector<std::string> forms;
    for (const auto& call : service.Calls("mine/feedback")) {
      std::string form;
      for (const auto& part : call.parts) {
        if (part.name == "content" || part.name == "phone")
          form += part.name + "=" + part.data + ";";
      }
      forms.push_back(form);
    }
    return forms;
  }
  standin::MakerWebService service;
  std::atomic<int> sends{0};
  std::vector<std::future<void>> runs;
};

TEST_F(FeedbackTest, EmptyFieldsAreRefusedWithANoticeAndNothingIsSent) {
  WhenOpen<CFeedbackWnd>([this](CFeedbackWnd& w) {
    ClickNamed(w, L"btn_save");
    ASSERT_NE(CShowToastWnd::FindOn(w.GetHWND()), nullptr);
    EXPECT_EQ(CShowToastWnd::FindOn(w.GetHWND())->GetText(), L"请输入您要反馈的内容");
    // Three spaces count as content: the counter reads 3, and the next press complains about the
    // contact instead.
    Type(w, L"richedit_content", L"   ");
    ClickNamed(w, L"btn_save");
    // The first notice may still be up, so the wait is for the text to change and not just for a
    // toast.
    ASSERT_TRUE(duitest::RunUntil([&w] {
      CShowToastWnd* toast = CShowToastWnd::FindOn(w.GetHWND());
      return toast && toast->GetText() == L"请输入您的联系方式";
    }));
    EXPECT_EQ(sends, 0);
    EXPECT_EQ(w.GetPaintManager().FindControl(L"lbl_text_len")->GetText(), L"3 / 500");
    ClickNamed(w, L"btn_cancel");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
  EXPECT_EQ(sends, 0);
}

TEST_F(FeedbackTest, TextsReachTheServiceWhateverTheirLengthOrCharacters) {
  // In the control character case the literals are split after \x01, because a following c would
  // be read as another hex digit of the escape.
  struct Case {
    const char* what;
    std::wstring content;
    std::string sent;
  } cases[] = {
      {"plain", L"导出的音频没有声音", "导出的音频没有声音"},
      {"only spaces", L"  ", "  "},
      {"control characters",
       L"a\tb\x01"
       L"c",
       "a\tb\x01"
       "c"},
      {"500 characters, the most the counter allows", std::wstring(500, L'长'),
       [] {
         // The character takes three bytes in UTF-8, so the expected text is 1500 bytes long.
         std::string s;
         for (int i = 0; i < 500; ++i) s += "长";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service.Answer("mine/feedback", standin::MakerWebService::SuccessReply(Json::Value()));
    // Requests of the earlier cases stay in the list, so each case must add exactly one.
    const size_t before = Forms().size();
    WhenOpen<CFeedbackWnd>([&c](CFeedbackWnd& w) {
      Type(w, L"richedit_content", c.content);
      Type(w, L"edit_contact", L"13800000000");
      // Nothing closes the window after this: the successful send has to do it, or the show call
      // would not return.
      ClickNamed(w, L"btn_save");
    });
    EXPECT_TRUE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
    const auto forms = Forms();
    ASSERT_EQ(forms.size(), before + 1);
    EXPECT_EQ(forms.back(), "content=" + c.sent + ";phone=13800000000;");
  }
}

// The counter reads "n / 500": the text stops there, a paste is cut with the notice the speech
// editor gives for its own limit, and no more than the counter allowed is sent.
TEST_F(FeedbackTest, TheTextStopsAtTheLimitItsCounterShows) {
  service.Answer("mine/feedback", standin::MakerWebService::SuccessReply(Json::Value()));
  const std::wstring most(500, L'长');
  WhenOpen<CFeedbackWnd>([&most](CFeedbackWnd& w) {
    auto* content =
        dynamic_cast<CRichEditUI*>(w.GetPaintManager().FindControl(L"richedit_content"));
    const auto shown = [content] { return std::wstring(content->GetText()); };
    // The key sent further down goes to the native window, which passes it to the widget with the
    // focus, so the editor must have it.
    content->SetFocus();
    content->SetSel(-1, -1);
    // 600 characters against a limit of 500: the first 500 stay and 100 are dropped.
    QApplication::clipboard()->setText(QString(600, QChar(u'长')));
    content->GetTextEdit()->paste();
    // Compared inside EXPECT_TRUE so that a failure prints a length and not two texts of 500
    // characters.
    EXPECT_TRUE(shown() == most) << shown().size() << " characters";
    EXPECT_EQ(w.GetPaintManager().FindControl(L"lbl_text_len")->GetText(), L"500 / 500");
    CShowToastWnd* toast = CShowToastWnd::FindOn(w.GetHWND());
    EXPECT_EQ(toast ? toast->GetText() : L"no notice", L"最多只能输入500字，超出部分已略去");
    // A key typed at the limit does not go in either.
    QTest::sendKeyEvent(QTest::Click, content->GetTextEdit()->window()->windowHandle(), Qt::Key_A,
                        QStringLiteral("a"), Qt::NoModifier);
    EXPECT_TRUE(shown() == most) << shown().size() << " characters";
    Type(w, L"edit_contact", L"13800000000");
    ClickNamed(w, L"btn_save");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
  const auto forms = Forms();
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_TRUE(forms.back() == "content=" + platform::WideToUtf8String(most) + ";phone=13800000000;")
      << forms.back().size() << " bytes";
}

TEST_F(FeedbackTest, AFailedSendKeepsTheWindowAndTheText) {
  // Two ways to fail: the service answers with a refusal, or it closes the connection without an
  // answer.
  for (auto reply :
       {standin::MakerWebService::FailureReply(-3, "too often"), standin::Reply::Close()}) {
    service.Answer("mine/feedback", reply);
    // An ASSERT in the callback leaves just the lambda; the flag stays false unless the steps got
    // past the wait.
    bool keptOpen = false;
    WhenOpen<CFeedbackWnd>([&](CFeedbackWnd& w) {
      Type(w, L"richedit_content", L"转换总是失败");
      Type(w, L"edit_contact", L"qq 12345");
      ClickNamed(w, L"btn_save");
      // Disabled while the request is out, so it can't be sent twice; becoming enabled again is
      // the sign that the failure has arrived.
      EXPECT_FALSE(IsWindowEnabled(w.GetHWND()));
      // Answered: the window is usable again, still open, with the text as typed.
      ASSERT_TRUE(duitest::RunUntil([&w] { return IsWindowEnabled(w.GetHWND()); }, 20000));
      keptOpen = w.GetHWND() != nullptr && !w.IsClosing();
      EXPECT_EQ(w.GetPaintManager().FindControl(L"richedit_content")->GetText(), L"转换总是失败");
      EXPECT_EQ(w.GetPaintManager().FindControl(L"edit_contact")->GetText(), L"qq 12345");
      ClickNamed(w, L"btn_cancel");
    });
    EXPECT_TRUE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
    EXPECT_TRUE(keptOpen);
  }
}

TEST_F(FeedbackTest, ASecondFeedbackWindowIsRefusedWhileOneIsOpen) {
  WhenOpen<CFeedbackWnd>([](CFeedbackWnd& w) {
    // The refused call returns false at once and opens nothing, while the outer call below still
    // returns true for the first window.
    EXPECT_FALSE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
    ClickNamed(w, L"btn_close");
  });
  EXPECT_TRUE(UIMgr::Instance().ShowFeedbackWnd(nullptr));
}

}  // namespace
