#pragma once

#include <dlfcn.h>

namespace platform {

// Binds `fn` to the function `name` of a library opened with dlopen; false, with `fn` null, when
// the library lacks it.
template <typename Fn>
bool ResolveSymbol(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(::dlsym(library, name));
  return fn != nullptr;
}

}  // namespace platform
