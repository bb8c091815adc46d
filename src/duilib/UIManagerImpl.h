#pragma once
// The paint manager's private state, shared by the files that implement it (the window and the
// control tree, focus, resources, notifications and messages).

#include <QFont>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "duilib/UIManager.h"

namespace DuiLib {

struct CPaintManagerUI::Impl {
  std::vector<INotifyUI*> notifiers;
  std::vector<IMessageFilterUI*> filters;
  std::unordered_map<std::wstring, CControlUI*> names;
  std::map<std::pair<CControlUI*, UINT>, std::unique_ptr<QTimer>> timers;
  std::map<int, QFont> fonts;
  QFont defaultFont;
  std::map<std::wstring, std::wstring> defaultAttributes;
  std::vector<CControlUI*> delayedCleanup;
  std::vector<TNotifyUI> asyncNotify;
  bool cleanupPosted = false;
  bool notifyPosted = false;
  // Callbacks queued on the loop check this before touching the manager.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  // A window object may outlive its host widget, which is deleted once the window is destroyed.
  QPointer<QWidget> paintWindow;
  QMetaObject::Connection paintWindowGone;
  // The controls whose manager this is, in the tree or not (removed but kept, not yet added).
  std::unordered_set<CControlUI*> controls;
};

namespace manager_detail {

// Hook lists hold each hook once, in the order they were added.
template <typename T>
bool AddOnce(std::vector<T*>& list, T* p) {
  if (!p || std::find(list.begin(), list.end(), p) != list.end()) return false;
  list.push_back(p);
  return true;
}

template <typename T>
bool RemoveOnce(std::vector<T*>& list, T* p) {
  auto it = std::find(list.begin(), list.end(), p);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

}  // namespace manager_detail

}  // namespace DuiLib
