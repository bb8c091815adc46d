#include "Task/CommitFeedbackTask.h"

#include "base/Logger.h"
#include "net/ServerApiEndpoints.h"

#include <json/value.h>

void CommitFeedbackTask::SetParam(const RequestContext& context, const std::string& content,
                                  const std::string& contact) {
  _context = context;
  _content = content;
  _contact = contact;
}

void CommitFeedbackTask::Answer(bool sent) {
  std::function<void(bool sent)> done;
  {
    std::lock_guard<std::mutex> guard(_doneMutex);
    done.swap(_done);
  }
  if (done) done(sent);
}

TaskFailureMsg CommitFeedbackTask::MakeFailureMsg() {
  Answer(false);
  return {};
}

void CommitFeedbackTask::Run(TaskContext*) {
  LOG_INFO(L"start CommitFeedbackTask");
  bool sent = false;
  if (!_content.empty() && !_contact.empty()) {
    // One call only: the request layer already declines to resend a form that may have
    // reached the service, and a second attempt here would file the feedback twice.
    Json::Value reply;
    sent = MineFeedback(_context.loginToken, _context.userId, _context.product, _context.channel,
                        _context.deviceNumber, _content, _contact, reply) == kServiceOk;
  } else {
    LOG_ERROR(L"CommitFeedbackTask _content or _contact  empty");
  }
  Answer(sent);
  LOG_INFO(L"end CommitFeedbackTask");
}
