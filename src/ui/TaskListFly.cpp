#include "ui/TaskListFly.h"

#include "base/Logger.h"
#include "duilib/UIControl.h"
#include "duilib/UIManager.h"
#include "ui/WndAnimate.h"

#include <QPoint>
#include <QWidget>

namespace {

TaskListFlyTargets& Targets() {
  static TaskListFlyTargets targets;
  return targets;
}

TaskListFlyObserver& Observer() {
  static TaskListFlyObserver observer;
  return observer;
}

}  // namespace

void SetTaskListFlyTargets(TaskListFlyTargets targets) { Targets() = std::move(targets); }

void SetTaskListFlyObserver(TaskListFlyObserver observer) { Observer() = std::move(observer); }

void FlyToTaskList(const std::wstring& image, DuiLib::CControlUI* from, TaskListFlyTarget target) {
  if (Observer()) {
    Observer()(image, from, target);
    return;
  }
  DuiLib::CPaintManagerUI* pm = from ? from->GetManager() : nullptr;
  DuiLib::HWND window = pm ? pm->GetPaintWindow() : nullptr;
  if (!window) return;
  const DuiLib::RECT& rc = from->GetPos();
  const QPoint start =
      window->mapToGlobal(QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
  int endX = 0;
  int endY = 0;
  if (!Targets() || !Targets()(target, endX, endY)) endX = endY = 0;
  auto* animate = new CWndAnimate();
  animate->SetImage(image);
  animate->SetFlyPath(start.x(), start.y(), endX, endY);
  if (!animate->Start()) LOG_WARN(L"the flying picture could not be shown");
}
