#include "duilib/UITipLabel.h"

#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QWidget>

namespace DuiLib {

QLabel* WindowTip(QWidget* window, const QString& name, bool make) {
  auto* label = window->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly);
  if (label || !make) return label;
  label = new QLabel(window, Qt::ToolTip | Qt::FramelessWindowHint);
  label->setObjectName(name);
  label->setAttribute(Qt::WA_ShowWithoutActivating);
  label->setPalette(QToolTip::palette());
  label->setFont(QToolTip::font());
  label->setForegroundRole(QPalette::ToolTipText);
  label->setBackgroundRole(QPalette::ToolTipBase);
  label->setAutoFillBackground(true);
  label->setFrameStyle(QFrame::Box | QFrame::Plain);
  label->setMargin(3);
  // Long enough to read a colour's name or a button's purpose, as a pointer's tip stays.
  auto* timer = new QTimer(label);
  timer->setSingleShot(true);
  timer->setInterval(6000);
  QObject::connect(timer, &QTimer::timeout, label, &QWidget::hide);
  return label;
}

void ShowWindowTip(QLabel* tip, const QString& text, const QPoint& at) {
  tip->setText(text);
  tip->adjustSize();
  tip->move(tip->parentWidget()->mapToGlobal(at));
  tip->show();
  tip->raise();
  if (auto* timer = tip->findChild<QTimer*>()) timer->start();
}

}  // namespace DuiLib
