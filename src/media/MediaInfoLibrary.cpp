/*
 * Loads the MediaInfo library at run time and wraps the few calls needed to read values from a
 * media file. The constructor sets the character set, then tries candidate paths until LoadFrom
 * accepts one; the function pointers filled there serve every later call. Without a library the
 * wrappers answer with null, 0 or empty text, so callers need no check of their own. MediaInfoFile
 * ties one library object to one file and releases it in its destructor.
 */
#include "media/MediaInfoLibrary.h"

#include "media/MediaLog.h"
#include "platform/LibraryLoader.h"
#include "platform/ProgramPath.h"
#include "platform/Unicode.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstring>

namespace {

// The last two arguments of MediaInfo_Get: the answer wanted is the value's text, and the
// parameter is looked up by its name.
constexpr int kInfoText = 1;
constexpr int kInfoName = 0;

// The library turns wide paths into bytes with the C locale's character set; under the plain
// "C" locale any path outside ASCII fails to open.
void UseUtf8CharacterSet() {
  // A locale that is already UTF-8 stays as it is. Otherwise only LC_CTYPE changes, so number and
  // date formats keep their locale. The setting is process-wide.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The copy beside the program comes before the system's: for "/opt/app/run" the first candidate is
// "/opt/app/data/libmediainfo.so.0". The bare name leaves the search to the system's loader.
std::vector<std::string> DefaultCandidates() {
  std::vector<std::string> candidates;
  const std::string program = platform::WideToUtf8String(platform::GetProgramPath());
  const std::size_t slash = program.rfind('/');
  if (slash != std::string::npos) {
    candidates.push_back(program.substr(0, slash + 1) + "data/libmediainfo.so.0");
  }
  candidates.emplace_back("libmediainfo.so.0");
  return candidates;
}

}  // namespace

// A name added here turns away every library that lacks it, even when no code calls it.
const std::vector<const char*>& MediaInfoLibrary::EntryPointNames() {
  static const std::vector<const char*> names = {"MediaInfo_New",
                                                 "MediaInfoList_New",
                                                 "MediaInfo_Delete",
                                                 "MediaInfoList_Delete",
                                                 "MediaInfo_Open",
                                                 "MediaInfoList_Open",
                                                 "MediaInfo_Open_Buffer_Init",
                                                 "MediaInfo_Open_Buffer_Continue",
                                                 "MediaInfo_Open_Buffer_Continue_GoTo_Get",
                                                 "MediaInfo_Open_Buffer_Finalize",
                                                 "MediaInfo_Open_NextPacket",
                                                 "MediaInfo_Close",
                                                 "MediaInfoList_Close",
                                                 "MediaInfo_Inform",
                                                 "MediaInfoList_Inform",
                                                 "MediaInfo_GetI",
                                                 "MediaInfoList_GetI",
                                                 "MediaInfo_Get",
                                                 "MediaInfoList_Get",
                                                 "MediaInfo_Output_Buffer_Get",
                                                 "MediaInfo_Output_Buffer_GetI",
                                                 "MediaInfo_Option",
                                                 "MediaInfoList_Option",
                                                 "MediaInfo_State_Get",
                                                 "MediaInfoList_State_Get",
                                                 "MediaInfo_Count_Get",
                                                 "MediaInfoList_Count_Get",
                                                 "MediaInfoList_Count_Get_Files"};
  return names;
}

MediaInfoLibrary& MediaInfoLibrary::Instance() {
  // A function-local static: two workers asking first at the same moment load it once.
  static MediaInfoLibrary library(DefaultCandidates());
  return library;
}

// Stops at the first candidate that loads. The reasons of the failed ones are joined with "; " and
// logged only when all have failed.
MediaInfoLibrary::MediaInfoLibrary(const std::vector<std::string>& candidates) {
  UseUtf8CharacterSet();
  std::string errors;
  for (const std::string& candidate : candidates) {
    std::string error;
    if (LoadFrom(candidate, error)) return;
    errors += (errors.empty() ? "" : "; ") + error;
  }
  // No candidate at all is the stand-in for "no library given", not a failed load.
  if (!candidates.empty()) {
    MEDIA_LOG(2, L"MediaInfo library not loaded: %ls", platform::Utf8ToWideString(errors).c_str());
  }
}

// Asks the loader for every name in EntryPointNames, but only five entries carry a function
// pointer to fill; the other 23 are there to prove that the library is complete. The pointer types
// must match the library's real signatures, as nothing checks them at run time.
bool MediaInfoLibrary::LoadFrom(const std::string& candidate, std::string& error) {
  std::vector<platform::LibrarySymbol> table = {{"MediaInfo_New", _new},
                                                {"MediaInfo_Delete", _delete},
                                                {"MediaInfo_Open", _open},
                                                {"MediaInfo_Close", _close},
                                                {"MediaInfo_Get", _get}};
  // Taken before the table grows, so each name is compared with the five bound entries only.
  // Appending may move the table, which is why begin() is asked for afresh in each turn.
  const std::size_t bound = table.size();
  for (const char* name : EntryPointNames()) {
    const auto same = [name](const platform::LibrarySymbol& s) {
      return std::strcmp(s.Name(), name) == 0;
    };
    if (std::none_of(table.begin(), table.begin() + bound, same)) table.emplace_back(name);
  }
  const platform::OpenedLibrary module = platform::OpenLibrary(candidate, table);
  if (module.handle == nullptr) {
    // A library that is there but is not the one this program knows is worth a line of its own,
    // even when a later candidate loads.
    if (module.missingSymbol != nullptr) {
      MEDIA_LOG(2, L"MediaInfo library %ls", platform::Utf8ToWideString(module.error).c_str());
    }
    error = module.error;
    return false;
  }
  _module = module.handle;
  // Every call through the pointers is guarded by this flag, so it is set only once the load has
  // succeeded.
  _loaded = true;
  return true;
}

// The caller owns the object and must hand it to Delete. A null result may be passed on to the
// other wrappers, which check for it.
void* MediaInfoLibrary::New() const { return _loaded ? _new() : nullptr; }

void MediaInfoLibrary::Delete(void* handle) const {
  if (_loaded && handle != nullptr) _delete(handle);
}

// 0 means not opened, which is also the answer without a library or an object.
std::size_t MediaInfoLibrary::Open(void* handle, const std::wstring& path) const {
  if (!_loaded || handle == nullptr) return 0;
  return _open(handle, path.c_str());
}

void MediaInfoLibrary::Close(void* handle) const {
  if (_loaded && handle != nullptr) _close(handle);
}

// The fixed 0 is the stream number: for a file with several audio tracks only the first one
// answers. The text is copied before returning because the library's buffer does not last beyond
// the next call.
std::wstring MediaInfoLibrary::Get(void* handle, StreamKind kind, const wchar_t* parameter) const {
  if (!_loaded || handle == nullptr) return {};
  const wchar_t* value = _get(handle, kind, 0, parameter, kInfoText, kInfoName);
  return value != nullptr ? std::wstring(value) : std::wstring();
}

// Keeps a reference, so the library must outlive this object. When New gives null, Open answers 0
// and the file counts as not open.
MediaInfoFile::MediaInfoFile(const MediaInfoLibrary& library, const std::wstring& path)
    : _library(library), _handle(library.New()) {
  _opened = _library.Open(_handle, path) != 0;
}

// The object exists even when the file did not open, so the handle decides here, not _opened.
// Close must come before Delete, which ends the handle.
MediaInfoFile::~MediaInfoFile() {
  if (_handle == nullptr) return;
  _library.Close(_handle);
  _library.Delete(_handle);
}

std::string MediaInfoFile::Get(MediaInfoLibrary::StreamKind kind, const wchar_t* parameter) const {
  return platform::WideToUtf8String(_library.Get(_handle, kind, parameter));
}
