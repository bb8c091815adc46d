#pragma once

#include "Task/UserMgrTask.h"
#include "logic/BaseAsyncTask.h"

#include <functional>
#include <mutex>
#include <string>

// Sends one piece of user feedback to the service. No result message is posted; a caller that
// wants to know whether the service took it passes a done callback.
class CommitFeedbackTask : public BaseAsyncTask {
 public:
  // The caller tag of the context is not used.
  void SetParam(const RequestContext& context, const std::string& content,
                const std::string& contact);
  // Called once with whether the service took the feedback: on the worker thread at the end of
  // the run, or on the UI thread with false when the run could not end (no worker took the
  // task, or Run threw).
  void SetDone(std::function<void(bool sent)> done) { _done = std::move(done); }
  void Run(TaskContext* context) override;
  // The task has no result message; its caller's answer is the done callback, so a run that
  // cannot end answers "not sent" through it and posts nothing.
  TaskFailureMsg MakeFailureMsg() override;

 private:
  // Hands the answer to the done callback unless it was given already.
  void Answer(bool sent);

  std::mutex _doneMutex;
  RequestContext _context;
  std::string _content;
  std::string _contact;
  std::function<void(bool sent)> _done;
};
