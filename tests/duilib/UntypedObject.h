#pragma once

#include <QObject>

#include <memory>

namespace duitest {

// Deletes the object where its type is known: a delete here would be a call the sanitizer's
// check of its type refuses.
struct UntypedDelete {
  void operator()(QObject* object) const;
};
using UntypedObject = std::unique_ptr<QObject, UntypedDelete>;

// An object built without type information, as the web engine builds its own items: a check of
// its type by the sanitizer fails, though it is a QObject. It counts the key events it gets.
UntypedObject MakeUntypedObject(int& keys);

}  // namespace duitest
