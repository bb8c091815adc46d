#pragma once

#include "Task/UserMgrTask.h"
#include "logic/BaseAsyncTask.h"

#include <functional>
#include <string>

// Sends one piece of user feedback to the service. No result message is posted; a caller that
// wants to know whether the service took it passes a done callback.
class CommitFeedbackTask : public BaseAsyncTask {
 public:
  // The caller tag of the context is not used.
  void SetParam(const RequestContext& context, const std::string& content,
                const std::string& contact);
  // Called once on the worker thread with whether the service took the feedback.
  void SetDone(std::function<void(bool sent)> done) { _done = std::move(done); }
  void Run(TaskContext* context) override;

 private:
  RequestContext _context;
  std::string _content;
  std::string _contact;
  std::function<void(bool sent)> _done;
};
