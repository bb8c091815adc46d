#include "duilib/UIDelegate.h"

#include <algorithm>

namespace DuiLib {

void CEventSource::operator-=(const CDelegateBase& d) {
  auto it = std::find_if(_delegates.begin(), _delegates.end(),
                         [&](const CDelegateBase& x) { return x.Same(d); });
  if (it != _delegates.end()) _delegates.erase(it);
}

bool CEventSource::operator()(void* param) {
  // A handler may bind or unbind others while it runs: iterate over a copy.
  const std::vector<CDelegateBase> current = _delegates;
  for (const auto& d : current) {
    if (!d(param)) return false;
  }
  return true;
}

}  // namespace DuiLib
