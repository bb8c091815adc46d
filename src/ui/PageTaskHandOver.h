#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Where the tool pages' background jobs go. A page never includes the task list or the logic
// layer's request functions: the task list (an area above this one) registers itself here at
// start-up, and the direct road is a function that start-up may replace.

// The task list as the pages see it: lists a job, reuses an equal one that is waiting, running
// or finished with its output present, and starts it with its own caller tag.
class IPageTaskHandOver {
 public:
  virtual ~IPageTaskHandOver() = default;
  // The row's 64-bit id; the page keeps it when it needs one.
  virtual int64_t AddTaskItem(const std::string& extraText, int pageKind, int funcType,
                              const std::string& paramText, const std::string& kindText) = 0;
};

// Null unregisters. Without a registered task list, listed jobs start directly.
void SetPageTaskHandOver(IPageTaskHandOver* handOver);
IPageTaskHandOver* GetPageTaskHandOver();

// Starts a media job at once: function type, parameter text, first and second caller string;
// the task id, or -1 when nothing was started.
using PageDirectTaskStarter = std::function<int64_t(
    int funcType, const std::string& paramText, const std::string& tag1, const std::string& tag2)>;

// An empty function restores the default, the logic manager's request.
void SetPageDirectTaskStarter(PageDirectTaskStarter starter);
int64_t StartPageTaskDirectly(int funcType, const std::string& paramText, const std::string& tag1,
                              const std::string& tag2);
