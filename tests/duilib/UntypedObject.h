#pragma once

#include <QObject>

#include <memory>

namespace duitest {

// An object built without type information, as the web engine builds its own items: a check of
// its type by the sanitizer fails, though it is a QObject. It counts the key events it gets.
std::unique_ptr<QObject> MakeUntypedObject(int& keys);

}  // namespace duitest
