#pragma once

#include "Task/UserMgrTask.h"
#include "logic/BaseAsyncTask.h"

#include <functional>
#include <memory>
#include <string>

struct CheckUpdateMsg : BaseMsg {
  bool hasNewVersion = false;  // a newer version is offered and its installer is in place
  std::string version;
  std::string downloadUrl;
  std::string callerTag;
};

// Asks the service for the current version and, when it is newer than the running one, puts
// its installer into the plug-in folder. It never starts the installer.
class CheckUpdateTask : public BaseAsyncTask {
 public:
  using Poster = std::function<void(uint32_t msgId, const std::shared_ptr<BaseMsg>& msg)>;
  explicit CheckUpdateTask(Poster poster = {});

  void SetRequestContext(const RequestContext& context) { _context = context; }
  void Run(TaskContext* context) override;
  // An unsuccessful result without a new version: the caller's check ends and is tried again
  // later, as after a failed service call.
  TaskFailureMsg MakeFailureMsg() override;

  // Empty members mean the program's own: its version, the plug-in folder, the per-user
  // "config.ini".
  std::string localVersion;
  std::wstring pluginDir;
  std::wstring configIniPath;

 private:
  bool EnsureInstaller(const std::string& url);

  Poster _poster;
  RequestContext _context;
};

// Numeric comparison of dotted versions ("1.10.0.0" is above "1.9.9.9"); missing parts count
// as 0. Returns <0, 0 or >0; a text that is not a version compares below every version.
int CompareVersions(const std::string& a, const std::string& b);
