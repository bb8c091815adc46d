#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <type_traits>

namespace platform {

template <typename Fn>
concept FunctionPointer = std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>;

// One entry of a library's table of functions: the name it exports and the pointer it is bound
// to, or only a name the library must have (a version that lacks it is not the one this program
// was written against).
class LibrarySymbol {
 public:
  template <FunctionPointer Fn>
  LibrarySymbol(const char* name, Fn& slot) : _name(name), _slot(&slot), _bind(&BindAs<Fn>) {}
  explicit LibrarySymbol(const char* name) : _name(name) {}

  const char* Name() const { return _name; }
  // Null clears the slot.
  void Bind(void* address) const {
    if (_bind != nullptr) _bind(_slot, address);
  }

 private:
  template <typename Fn>
  static void BindAs(void* slot, void* address) {
    *static_cast<Fn*>(slot) = reinterpret_cast<Fn>(address);
  }

  const char* _name;
  void* _slot = nullptr;
  void (*_bind)(void* slot, void* address) = nullptr;
};

enum class LibraryLife {
  kClosable,
  // Stays mapped whatever closes it: threads it starts, types it registers or a call given up
  // on may still run its code.
  kStaysMapped,
};

// A library opened with every function of its table, or why not in the dynamic loader's own
// words (the file that is missing or is no library, the function the file lacks), for the log.
struct OpenedLibrary {
  void* handle = nullptr;
  std::string error;
  // The table's entry the file lacks; null when the file itself did not open.
  const char* missingSymbol = nullptr;
  // errno of opening the file itself when it did not load: 0 for a file that opens but is no
  // library this process can load, and for a bare name the system's folders were searched for.
  int code = 0;
};

// Opens `file` (a path, or a bare name the system's library search finds) and binds its table.
// On failure nothing of the table stays bound and the library is closed again.
OpenedLibrary OpenLibrary(const std::string& file, std::span<const LibrarySymbol> table,
                          LibraryLife life = LibraryLife::kClosable);
inline OpenedLibrary OpenLibrary(const std::string& file,
                                 std::initializer_list<LibrarySymbol> table,
                                 LibraryLife life = LibraryLife::kClosable) {
  return OpenLibrary(file, std::span<const LibrarySymbol>(table.begin(), table.size()), life);
}

// Where one of the program's own modules (`file`, a bare file name) is loaded from: beside the
// program, and nowhere else, so that a program installed or copied elsewhere whose module is
// missing loads nothing that happens to stand where it was built. The environment variable
// `setting` names the module's file instead: the build's test programs, which stand apart from
// the modules, pass it. Empty when the program's own path is unknown (no /proc): a bare name
// would send the loader searching the system's folders.
std::string OwnModulePath(const char* file, const char* setting);

}  // namespace platform
