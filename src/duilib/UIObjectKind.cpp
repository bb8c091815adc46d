/*
 * Sorts objects by QObject's own kind flags, and casts to a widget or window only after the
 * matching flag has confirmed it.
 */
#include "duilib/UIObjectKind.h"

#include <QWidget>
#include <QWindow>

namespace DuiLib {

__attribute__((no_sanitize("vptr"))) bool IsWidgetOrWindow(const QObject* object) {
  return object->isWidgetType() || object->isWindowType();
}

__attribute__((no_sanitize("vptr"))) QWindow* TopLevelWindowOf(QObject* object) {
  if (object->isWindowType()) return static_cast<QWindow*>(object);
  // Null too while the widget's window has no native window yet.
  if (object->isWidgetType()) return static_cast<QWidget*>(object)->window()->windowHandle();
  return nullptr;
}

}  // namespace DuiLib
