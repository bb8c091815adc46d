#pragma once

#include "Task/UserMgrTask.h"
#include "logic/BaseAsyncTask.h"

#include <string>

// Sends one piece of user feedback to the service. Nothing is reported back: the user gets no
// answer from this task, whatever the service says.
class CommitFeedbackTask : public BaseAsyncTask {
 public:
  // The caller tag of the context is not used.
  void SetParam(const RequestContext& context, const std::string& content,
                const std::string& contact);
  void Run(TaskContext* context) override;

 private:
  RequestContext _context;
  std::string _content;
  std::string _contact;
};
