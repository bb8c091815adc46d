/*
 * Holds two process-wide hooks for page jobs: the registered task list, and a replaceable function
 * that starts a job directly, with LogicMgr's FFMpeg request as the fallback.
 */
#include "ui/PageTaskHandOver.h"

#include "logicmgr/LogicMgr.h"

namespace {

// Borrowed, not owned: the task list has to unregister with null before it is destroyed.
IPageTaskHandOver* g_handOver = nullptr;
PageDirectTaskStarter g_starter;

int64_t StartWithLogicMgr(int funcType, const std::string& paramText, const std::string& tag1,
                          const std::string& tag2) {
  return LogicMgr::Instance().FFMpeg(funcType, paramText, tag1, tag2);
}

}  // namespace

void SetPageTaskHandOver(IPageTaskHandOver* handOver) { g_handOver = handOver; }

IPageTaskHandOver* GetPageTaskHandOver() { return g_handOver; }

void SetPageDirectTaskStarter(PageDirectTaskStarter starter) { g_starter = std::move(starter); }

int64_t StartPageTaskDirectly(int funcType, const std::string& paramText, const std::string& tag1,
                              const std::string& tag2) {
  if (g_starter) return g_starter(funcType, paramText, tag1, tag2);
  return StartWithLogicMgr(funcType, paramText, tag1, tag2);
}
