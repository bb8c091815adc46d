#pragma once

class QObject;
class QWindow;

namespace DuiLib {

// For application-wide event filters, which see every object's events: among them the web
// engine's own items, built without type information. The sanitizer's check of an object's type
// cannot tell those are QObjects, though they are, and would end the program at the first
// member call on one; these two ask nothing beyond QObject's own flags and the parent chain.

// Whether the object is a widget or a window: input reaches nothing else.
bool IsWidgetOrWindow(const QObject* object);

// The top-level window input for the object goes to (Qt gives it to the window first, then to
// the widget with the focus inside it); null for an object that is neither.
QWindow* TopLevelWindowOf(QObject* object);

}  // namespace DuiLib
