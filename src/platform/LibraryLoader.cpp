#include "platform/LibraryLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/ProgramPath.h"
#include "platform/Unicode.h"

namespace platform {

namespace {

std::string LoaderError(const std::string& fallback) {
  const char* why = ::dlerror();
  return why != nullptr ? std::string(why) : fallback;
}

// dlopen leaves errno as it was; the file's own open says whether it was there to be read.
int OpenError(const std::string& file) {
  if (file.find('/') == std::string::npos) return 0;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

}  // namespace

OpenedLibrary OpenLibrary(const std::string& file, std::span<const LibrarySymbol> table,
                          LibraryLife life) {
  OpenedLibrary opened;
  int flags = RTLD_NOW | RTLD_LOCAL;
  if (life == LibraryLife::kStaysMapped) flags |= RTLD_NODELETE;
  if (file.empty()) {
    // dlopen would hand back the program itself.
    opened.code = ENOENT;
    opened.error = "no library file named";
    return opened;
  }
  void* handle = ::dlopen(file.c_str(), flags);
  if (handle == nullptr) {
    opened.error = LoaderError(file + ": not loaded");
    opened.code = OpenError(file);
    return opened;
  }
  for (const LibrarySymbol& symbol : table) {
    ::dlerror();
    void* address = ::dlsym(handle, symbol.Name());
    if (address != nullptr) {
      symbol.Bind(address);
      continue;
    }
    // A symbol may stand for null; a function this program calls may not.
    opened.error = LoaderError(file + ": " + symbol.Name() + " is null");
    opened.missingSymbol = symbol.Name();
    for (const LibrarySymbol& bound : table) bound.Bind(nullptr);
    ::dlclose(handle);
    return opened;
  }
  opened.handle = handle;
  return opened;
}

std::string OwnModulePath(const char* file, const char* setting) {
  const char* chosen = std::getenv(setting);
  if (chosen != nullptr && *chosen != '\0') return chosen;
  const std::string program = WideToUtf8String(GetProgramPath());
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash + 1) + file;
}

}  // namespace platform
