// Compiled without type information (see CMakeLists.txt), unlike the rest of the program.
#include "UntypedObject.h"

#include <QEvent>

namespace duitest {

namespace {

class Untyped : public QObject {
 public:
  explicit Untyped(int& keys) : _keys(keys) {}
  bool event(QEvent* e) override;

 private:
  int& _keys;
};

bool Untyped::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++_keys;
  return QObject::event(e);
}

}  // namespace

void UntypedDelete::operator()(QObject* object) const { delete object; }

UntypedObject MakeUntypedObject(int& keys) { return UntypedObject(new Untyped(keys)); }

}  // namespace duitest
