#pragma once

#include <memory>

struct DownloadFileMsg;

// A catalogue picker (voice, background music, sound effect, text template) while it is open.
class ISelectWnd {
 public:
  virtual ~ISelectWnd() = default;

  // Shows item 1 (the catalogue) or item 2 (the load-failure view) of "tab_statu".
  virtual void SelectStatuTab(int item) = 0;
  // Rebuilds the group list from the catalogue store.
  virtual void BuildGroupList() = 0;
  // One item of a download the picker asked for (told apart by the second tag); the
  // text-template picker downloads nothing.
  virtual void OnDownloadFile(const std::shared_ptr<DownloadFileMsg>& msg) = 0;
};
