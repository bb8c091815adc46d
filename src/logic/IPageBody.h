#pragma once

#include <memory>

// Declared by the task family; the pages that receive them include the full records.
struct DownloadFileMsg;
struct FFMpegFuncMsg;

// A page of the main window as the logic layer reaches it (CPageBody implements it). Results
// arrive on the UI thread; the page keeps the message only as long as it needs it.
class IPageBody {
 public:
  virtual ~IPageBody() = default;

  // Stops and closes the page's preview player (the application is exiting).
  virtual void ClosePreview() = 0;
  // Progress or final result of a media job the page started (caller tag = its page kind).
  virtual void OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) = 0;
  // One item of a download the page asked for; a page that downloads nothing ignores it.
  virtual void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) = 0;
};
