#pragma once

#include "logic/BaseMsg.h"

#include <string>

// Download kinds: where a file goes when the caller names no place, and which content types
// may name its extension.
enum DownloadFileKind {
  DOWNLOAD_KIND_PICTURE = 0,
  DOWNLOAD_KIND_AUDIO = 1,
  DOWNLOAD_KIND_VIDEO = 2,
  DOWNLOAD_KIND_DOCUMENT = 3,
  DOWNLOAD_KIND_ANY = 4,
};

// One queued download. The tags and the id go back unchanged in the item's message.
struct DownloadFileTaskInfo {
  int kind = DOWNLOAD_KIND_ANY;
  std::string url;
  std::string id;
  std::string callerTag;
  std::string secondTag;
  // Empty: the kind's store folder; an existing folder: a generated name inside it; otherwise
  // the file itself.
  std::wstring localPath;
};

// Posted under MSG_DOWNLOAD_FILE once per item (isTaskFinish false) and once at the end of the
// task (isTaskFinish true, isSuccess true, fields empty).
struct DownloadFileMsg : BaseMsg {
  int kind = 0;
  std::string url;
  std::string id;
  std::string callerTag;
  std::string secondTag;
  // The file downloaded or already present; empty when the item failed.
  std::wstring localPath;
};
