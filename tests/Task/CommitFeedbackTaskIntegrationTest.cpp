/*
 * Sends feedback to a loopback web service and reads back the forms it received: one run makes one
 * call, or none if the content or the contact is empty. Send runs the task on the calling thread
 * and takes the forms from the service's record. The last test starts tasks through the task
 * manager instead and counts the calls of the done callback when a run never starts or throws.
 */
#include "Task/CommitFeedbackTask.h"

#include "Task/TaskTestSupport.h"
#include "logic/LogicTestSupport.h"
#include "net/ServiceTestSupport.h"
#include "service/MakerWebService.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

using standin::MakerWebService;
using standin::Reply;

class CommitFeedbackTaskTest : public task_test::HttpTaskTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.Start());
    service_test::WriteSettings({{"api_domain", service.Root()}});
  }
  // Runs the task and answers the form of each feedback call it made.
  std::vector<std::string> Send(const std::string& content, const std::string& contact) {
    CommitFeedbackTask task;
    task.SetParam({service_test::kProduct, service_test::kChannel, "tok", "u-1",
                   service_test::kDevice, "tag"},
                  content, contact);
    TaskContext context;
    task.Run(&context);
    std::vector<std::string> forms;
    // The record covers the whole test and not just this run, so callers compare its size with the
    // one before and look at the last form.
    for (const auto& call : service.Calls("mine/feedback")) {
      std::string form;
      for (const auto& part : call.parts) {
        // Keeps these two parts in the order they were sent, so a comparison with the joined text
        // also catches a swapped or doubled part.
        if (part.name == "content" || part.name == "phone")
          form += part.name + "=" + part.data + ";";
      }
      forms.push_back(form);
    }
    return forms;
  }

  testing_support::LogCapture log;
  MakerWebService service;
};

// Neither a refusal nor a closed connection leads to a second try: each row adds one call. The
// long text must arrive uncut.
TEST_F(CommitFeedbackTaskTest, SendsContentAndContactOnceWhateverTheServiceAnswers) {
  const std::string longText(10000, 'x');
  struct Case {
    const char* name;
    // No value stands for a success reply with null data, filled in by the loop.
    std::optional<Reply> reply;
    std::string content;
  } cases[] = {{"success", std::nullopt, "声音太小"},
               {"service refusal", MakerWebService::FailureReply(-3, "too often"), "text"},
               {"network failure", Reply::Close(), "text"},
               {"10,000 characters", std::nullopt, longText}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.Answer("mine/feedback",
                   c.reply ? *c.reply : MakerWebService::SuccessReply(Json::Value()));
    const auto before = service.Calls("mine/feedback").size();
    const auto forms = Send(c.content, "13800000000");
    // Stops here on failure, as back() on an empty vector is undefined.
    ASSERT_EQ(forms.size(), before + 1);
    EXPECT_EQ(forms.back(), "content=" + c.content + ";phone=13800000000;");
  }
  EXPECT_EQ(log.Count(L"CommitFeedbackTask _content or _contact  empty"), 0);
}

// One empty field is enough to hold the call back, and each of the two runs logs it once.
TEST_F(CommitFeedbackTaskTest, EmptyContentOrContactMakesNoCall) {
  EXPECT_TRUE(Send("", "13800000000").empty());
  EXPECT_TRUE(Send("text", "").empty());
  EXPECT_EQ(log.Count(L"CommitFeedbackTask _content or _contact  empty"), 2);
}

// Through the task manager as the logic manager starts it: the feedback window waits for the
// done callback, so a run that cannot end must still call it, once, with "not sent".
class CommitFeedbackTaskRuntimeTest : public logic_test::RuntimeFixture {};

TEST_F(CommitFeedbackTaskRuntimeTest, ARunThatCannotEndAnswersNotSentOnce) {
  struct ThrowingFeedback : CommitFeedbackTask {
    void Run(TaskContext*) override { throw std::runtime_error("form unreadable"); }
  };
  // Answers through the base run (nothing to send), then throws on its way out.
  struct ThrowingAfterAnswer : CommitFeedbackTask {
    void Run(TaskContext* context) override {
      CommitFeedbackTask::Run(context);
      throw std::runtime_error("closing failed");
    }
  };
  struct Case {
    const char* name;
    bool poolRuns;  // false: no worker takes the task
    std::function<std::shared_ptr<CommitFeedbackTask>()> make;
  } cases[] = {
      {"no worker", false, [] { return std::make_shared<CommitFeedbackTask>(); }},
      {"run throws", true, [] { return std::make_shared<ThrowingFeedback>(); }},
      {"run throws after answering", true, [] { return std::make_shared<ThrowingAfterAnswer>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    _workersRefused = !c.poolRuns;
    _tasks.Init(1);
    auto answers = std::make_shared<std::atomic<int>>(0);
    // Starts as true, so a callback that never comes cannot pass for "not sent". Both values are
    // shared with the callback, which may run on another thread.
    auto sent = std::make_shared<std::atomic<bool>>(true);
    auto task = c.make();
    task->SetParam({"p", "c", "tok", "u-1", "dev", ""}, "", "");
    task->SetDone([answers, sent](bool wasSent) {
      *sent = wasSent;
      ++*answers;
    });
    _tasks.StartTask(L"CommitFeedbackTask", task);
    ASSERT_TRUE(WaitRunsEnded(1));
    // The first two rows get their answer although Run gave none; in the third, Run has already
    // answered, and the exception must not bring a second call.
    EXPECT_EQ(answers->load(), 1);
    EXPECT_FALSE(sent->load());
    EXPECT_EQ(_tasks.GetTaskCount(), 0u);
  }
}

}  // namespace
