#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The MediaInfo library, loaded at run time. Its wide interface takes wchar_t text, which is
// UTF-32 on Linux, and answers from a buffer that the next call on the same object overwrites,
// so every answer is copied at once.
class MediaInfoLibrary {
 public:
  enum StreamKind { kGeneral = 0, kVideo = 1, kAudio = 2 };

  // The process-wide library: "<program>/data/libmediainfo.so.0", else the system's
  // "libmediainfo.so.0"; loaded once, never unloaded.
  static MediaInfoLibrary& Instance();

  // A library of its own from the first candidate that loads with every entry point.
  explicit MediaInfoLibrary(const std::vector<std::string>& candidates);
  MediaInfoLibrary(const MediaInfoLibrary&) = delete;
  MediaInfoLibrary& operator=(const MediaInfoLibrary&) = delete;

  // 1 when the library is loaded with all its entry points, -1 otherwise.
  int LoadMediaInfo() const { return _loaded ? 1 : -1; }
  bool IsLoaded() const { return _loaded; }

  // The objects and calls the media engine uses. Without the library New gives null and Get
  // gives empty text.
  void* New() const;
  void Delete(void* handle) const;
  std::size_t Open(void* handle, const std::wstring& path) const;
  void Close(void* handle) const;
  std::wstring Get(void* handle, StreamKind kind, const wchar_t* parameter) const;

  // The names every load resolves; a library missing one of them is not used.
  static const std::vector<const char*>& EntryPointNames();

 private:
  using NewFn = void* (*)();
  using DeleteFn = void (*)(void*);
  using OpenFn = std::size_t (*)(void*, const wchar_t*);
  using CloseFn = void (*)(void*);
  using GetFn = const wchar_t* (*)(void*, int, std::size_t, const wchar_t*, int, int);

  // False with the loader's reason when the candidate does not load with every entry point.
  bool LoadFrom(const std::string& candidate, std::string& error);

  void* _module = nullptr;
  bool _loaded = false;
  NewFn _new = nullptr;
  DeleteFn _delete = nullptr;
  OpenFn _open = nullptr;
  CloseFn _close = nullptr;
  GetFn _get = nullptr;
};

// One file opened for reading; values come back as UTF-8 text.
class MediaInfoFile {
 public:
  MediaInfoFile(const MediaInfoLibrary& library, const std::wstring& path);
  ~MediaInfoFile();
  MediaInfoFile(const MediaInfoFile&) = delete;
  MediaInfoFile& operator=(const MediaInfoFile&) = delete;

  bool IsOpen() const { return _opened; }
  std::string Get(MediaInfoLibrary::StreamKind kind, const wchar_t* parameter) const;

 private:
  const MediaInfoLibrary& _library;
  void* _handle = nullptr;
  bool _opened = false;
};
