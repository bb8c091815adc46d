#pragma once

#include <functional>
#include <string>

namespace DuiLib {
class CControlUI;
}

// The picture that flies from a page's start button to the task list when the page hands a job
// over, shared by every page that does.

// Where the picture goes in the main window.
enum class TaskListFlyTarget {
  kToolTreeNode,        // the task list's node in the tool tree
  kGoToTaskListButton,  // the go-to-task-list button (the dubbing editor hides the tool tree)
};

// The main window (an area above this one) tells where its targets are on the screen; false
// when it has none. An empty function forgets it.
using TaskListFlyTargets = std::function<bool(TaskListFlyTarget target, int& x, int& y)>;
void SetTaskListFlyTargets(TaskListFlyTargets targets);

// Sees each flight instead of showing it; an empty function shows them again.
using TaskListFlyObserver = std::function<void(const std::wstring& image, DuiLib::CControlUI* from,
                                               TaskListFlyTarget target)>;
void SetTaskListFlyObserver(TaskListFlyObserver observer);

// Flies the picture (a skin path) from the centre of `from` to the target, or to the screen's
// (0, 0) when the main window has no such target.
void FlyToTaskList(const std::wstring& image, DuiLib::CControlUI* from, TaskListFlyTarget target);
