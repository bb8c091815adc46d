#include "base/Logger.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/LogEntryFormatter.h"
#include "base/LogEntryQueue.h"
#include "base/LogTail.h"
#include "base/LogTextFormat.h"
#include "platform/Fd.h"
#include "platform/ProgramPath.h"
#include "platform/Unicode.h"

namespace fs = std::filesystem;

namespace {

// Under a flood the oldest entries are sacrificed rather than memory or the caller's time.
constexpr std::size_t kQueueBound = 1000;
constexpr int kRotateCheckEvery = 1000;
// What the writer holds before it writes, however long the entries; a chunk that stays in the
// core's cache between formatting and writing is written fastest.
constexpr std::size_t kWriteChunkBytes = 128 << 10;
constexpr auto kOpenRetry = std::chrono::milliseconds(100);
constexpr auto kShutdownWait = std::chrono::milliseconds(5000);
constexpr std::size_t kTakeAtLeast = 256;
constexpr auto kGatherWait = std::chrono::microseconds(50);
constexpr auto kPollBeforeSleep = std::chrono::microseconds(100);

int DateKey(const LogTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

// glibc's localtime_r takes a process-wide lock; callers on many threads would queue on it, so
// each thread converts once per second.
LogTime SystemLocalTime() {
  thread_local std::time_t cachedSecond = -1;
  thread_local LogTime cached;
  const std::time_t now = std::time(nullptr);
  if (now != cachedSecond) {
    std::tm parts{};
    localtime_r(&now, &parts);
    cached = {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
              parts.tm_hour,        parts.tm_min,     parts.tm_sec};
    cachedSecond = now;
  }
  return cached;
}

int CurrentThreadId() {
  thread_local const int id = static_cast<int>(::gettid());
  return id;
}

std::wstring DateText(int dateKey) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%04d-%02d-%02d", dateKey / 10000, dateKey / 100 % 100, dateKey % 100);
  return text;
}

// Windows callers pass '\' paths, __FILE__ on Linux has '/': the name is after either.
const wchar_t* SourceName(const wchar_t* sourceFile) {
  if (sourceFile == nullptr) return L"";
  const wchar_t* name = sourceFile;
  for (const wchar_t* p = sourceFile; *p != L'\0'; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

// Set when the calling thread's buffers have been destroyed; a plain flag, readable until the
// thread is gone.
thread_local bool t_formatBuffersGone = false;

// Both start empty, so that a spare set made for one late entry costs no allocation.
struct FormatBuffers {
  std::wstring quick;
  std::vector<wchar_t> wide;
};

struct FormatBuffersSlot {
  FormatBuffers buffers;
  ~FormatBuffersSlot() { t_formatBuffersGone = true; }
};

// The calling thread's buffers, or `spare` once the thread's own objects are destroyed: objects
// destroyed after them (static objects at exit, and the threads and pools they stop) still log.
FormatBuffers& ThreadFormatBuffers(FormatBuffers& spare) {
  if (t_formatBuffersGone) return spare;
  thread_local FormatBuffersSlot slot;
  return slot.buffers;
}

// One huge message must not keep megabytes per thread for the life of the thread.
void ReleaseFormatBuffers(FormatBuffers& buffers) {
  if (buffers.wide.size() > 65536) std::vector<wchar_t>(1024).swap(buffers.wide);
  if (buffers.quick.capacity() > 65536) std::wstring().swap(buffers.quick);
}

// The text of a formatted entry, in the buffers given; a text longer than the cap is cut to it.
// False when the format cannot be applied to its arguments.
bool FormatText(FormatBuffers& buffers, const wchar_t* format, va_list args,
                std::wstring_view& text, bool& cut) {
  std::wstring& quick = buffers.quick;
  quick.clear();
  if (AppendLogText(quick, Logger::kMaxTextChars, format, args)) {
    cut = quick.size() > Logger::kMaxTextChars;
    text = std::wstring_view(quick).substr(0, Logger::kMaxTextChars);
    return true;
  }
  std::vector<wchar_t>& buffer = buffers.wide;
  if (buffer.empty()) buffer.resize(1024);
  for (;;) {
    const std::size_t capacity = buffer.size();
    const bool atCap = capacity > Logger::kMaxTextChars;
    if (atCap) buffer[capacity - 2] = L'\0';
    va_list copy;
    va_copy(copy, args);
    const int written = std::vswprintf(buffer.data(), capacity, format, copy);
    va_end(copy);
    if (written >= 0) {
      text = std::wstring_view(buffer.data(), static_cast<std::size_t>(written));
      cut = false;
      return true;
    }
    // glibc answers -1 both for "too small" and for a bad conversion. Too small fills the
    // buffer to its last unit before it gives up: at the cap that is the cut text.
    if (atCap) {
      if (buffer[capacity - 2] == L'\0') return false;
      text = std::wstring_view(buffer.data(), Logger::kMaxTextChars);
      cut = true;
      return true;
    }
    buffer.resize(std::min(capacity * 2, Logger::kMaxTextChars + 1));
  }
}

std::string PathBytes(const std::wstring& path) { return platform::WideToUtf8String(path); }

// Before start-up names the log, entries go beside the program, into "log/<program name>".
void ResolveLocation(std::wstring& dir, std::wstring& base) {
  if (!dir.empty() && !base.empty()) return;
  const fs::path program(PathBytes(platform::GetProgramPath()));
  if (dir.empty()) dir = platform::Utf8ToWideString(program.parent_path().string()) + L"/log/";
  if (base.empty()) base = platform::Utf8ToWideString(program.stem().string());
}

std::wstring LogFilePath(const std::wstring& dir, const std::wstring& base, int dateKey) {
  return dir + base + DateText(dateKey) + L".log";
}

}  // namespace

// Callers hold the lock only to append to the queue; with many threads logging at once a plain
// mutex hands over through the kernel on almost every entry. glibc's adaptive kind spins a
// little before it sleeps, which keeps those short holds out of the kernel.
class QueueMutex {
 public:
  QueueMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
  }
  ~QueueMutex() { pthread_mutex_destroy(&_mutex); }
  QueueMutex(const QueueMutex&) = delete;
  QueueMutex& operator=(const QueueMutex&) = delete;
  void lock() { pthread_mutex_lock(&_mutex); }
  void unlock() { pthread_mutex_unlock(&_mutex); }
  bool try_lock() { return pthread_mutex_trylock(&_mutex) == 0; }

 private:
  pthread_mutex_t _mutex;
};

struct Logger::Impl : std::enable_shared_from_this<Logger::Impl> {
  // Guarded by lock.
  QueueMutex lock;
  std::condition_variable_any wake;
  std::condition_variable_any progress;
  LogEntryQueue queue;
  // The queue's size for the writer to watch without the lock; written under the lock.
  std::atomic<std::size_t> queuedSize = 0;
  bool enabled = true;
  bool stopping = false;
  bool started = false;
  bool writerEnded = false;
  bool reopen = false;
  std::wstring folder;
  std::wstring baseName;
  uint64_t queuedCount = 0;
  uint64_t doneCount = 0;
  uint64_t dropped = 0;
  // Drops the log does not tell of yet: the writer tells once it has caught up.
  uint64_t droppedTold = 0;
  std::chrono::steady_clock::time_point firstUntoldDrop;
  std::chrono::steady_clock::time_point lastUntoldDrop;
  LogTime firstUntoldDropTime;
  // Cleared when a writer that missed its shutdown deadline is left running on its own.
  Logger* owner = nullptr;
  std::thread writer;

  std::function<LogTime()> clock;

  // The writer's own state.
  int fd = -1;
  int fileDateKey = 0;
  std::wstring fileFolder;
  std::wstring fileBase;
  std::wstring filePath;
  int counter = 0;
  LogEntryQueue batch;
  LogEntryFormatter out;
  // Entries formatted into `out` but not yet written, and entries written since the writer
  // last counted them under the lock.
  uint64_t inChunk = 0;
  uint64_t written = 0;

  bool Queue(int level, const wchar_t* sourceFile, int line, std::wstring_view text,
             bool cut) noexcept;
  void Run();
  void GatherEntries();
  LogTime Now() const { return clock ? clock() : SystemLocalTime(); }
  void Limits(uint32_t& folderLimit, uint32_t& fileSizeLimit);
  bool Open(const std::wstring& folder, const std::wstring& base, int dateKey);
  void CloseFile();
  void CleanUpFolder(const std::wstring& folder, const std::wstring& base);
  void CheckRotate();
  void WriteOut();
  std::size_t WriteBatch();
  void DropOldest();
  void DropOldestOverBound();
  void TellOfDrops(std::unique_lock<QueueMutex>& guard);
};

void Logger::Impl::Limits(uint32_t& folderLimitOut, uint32_t& fileSizeLimitOut) {
  std::lock_guard<QueueMutex> guard(lock);
  folderLimitOut = owner ? owner->folderLimit.load() : 0x1F400000;
  fileSizeLimitOut = owner ? owner->fileSizeLimit.load() : 0xA00000;
}

// Under the lock.
void Logger::Impl::DropOldest() {
  queue.DropOldest();
  const auto now = std::chrono::steady_clock::now();
  if (dropped == droppedTold) {
    firstUntoldDrop = now;
    firstUntoldDropTime = Now();
  }
  lastUntoldDrop = now;
  ++dropped;
  ++doneCount;
}

void Logger::Impl::DropOldestOverBound() {
  while (queue.size() > kQueueBound + 1) DropOldest();
}

// Called with the lock held and the queue found empty: whatever was sacrificed to the queue
// bound since the last such line is told in one line, after the entries that survived.
void Logger::Impl::TellOfDrops(std::unique_lock<QueueMutex>& guard) {
  if (dropped == droppedTold || fd < 0) return;
  const uint64_t count = dropped - droppedTold;
  const double seconds = std::chrono::duration<double>(lastUntoldDrop - firstUntoldDrop).count();
  const LogTime from = firstUntoldDropTime;
  droppedTold = dropped;
  guard.unlock();
  wchar_t text[200];
  std::swprintf(text, std::size(text),
                L"Logger: suppressed %llu %ls over %.3f s from %02d:%02d:%02d: more than %zu "
                L"were waiting and the oldest were dropped",
                static_cast<unsigned long long>(count), count == 1 ? L"entry" : L"entries", seconds,
                from.hour, from.minute, from.second, kQueueBound + 1);
  const LogTime t = Now();
  const LogRecord record{
      DateKey(t), t.hour * 3600 + t.minute * 60 + t.second, 3, CurrentThreadId(), __LINE__, false};
  out.Append(record, SourceName(L"" __FILE__), text);
  WriteOut();
  guard.lock();
}

bool Logger::Impl::Open(const std::wstring& dir, const std::wstring& base, int dateKey) {
  std::error_code error;
  fs::create_directories(PathBytes(dir), error);
  const std::wstring path = LogFilePath(dir, base, dateKey);
  const int handle =
      ::open(PathBytes(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  StartLogFileAppend(handle);
  fd = handle;
  fileDateKey = dateKey;
  fileFolder = dir;
  fileBase = base;
  filePath = path;
  return true;
}

void Logger::Impl::CloseFile() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void Logger::Impl::CleanUpFolder(const std::wstring& dir, const std::wstring& base) {
  uint32_t folderLimit = 0;
  uint32_t fileSizeLimit = 0;
  Limits(folderLimit, fileSizeLimit);
  const std::string prefix = PathBytes(base);
  std::vector<fs::path> files;
  uint64_t total = 0;
  std::error_code error;
  for (fs::directory_iterator it(PathBytes(dir), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() < prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".log") != 0) {
      continue;
    }
    std::error_code sizeError;
    const uintmax_t size = it->file_size(sizeError);
    if (sizeError) continue;
    // The sizes are added as the 32-bit low parts, as the folder limit is a 32-bit count.
    total += static_cast<uint32_t>(size);
    files.push_back(it->path());
  }
  if (total <= folderLimit) return;
  for (const fs::path& file : files) fs::remove(file, error);
}

void Logger::Impl::WriteOut() {
  // Write errors lose the entries; nothing else could be done with them.
  if (fd >= 0 && out.byteCount() > 0) platform::WriteAll(fd, out.data(), out.byteCount());
  out.Clear();
  written += inChunk;
  inChunk = 0;
}

void Logger::Impl::CheckRotate() {
  uint32_t folderLimit = 0;
  uint32_t fileSizeLimit = 0;
  Limits(folderLimit, fileSizeLimit);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return;
  const int today = DateKey(Now());
  if (static_cast<uint64_t>(info.st_size) >= fileSizeLimit) {
    CloseFile();
    const std::wstring stem = filePath.substr(0, filePath.size() - 4);
    std::wstring rotated;
    std::error_code error;
    for (int n = 1;; ++n) {
      rotated = stem + L"(" + std::to_wstring(n) + L").log";
      if (!fs::exists(PathBytes(rotated), error)) break;
    }
    fs::rename(PathBytes(filePath), PathBytes(rotated), error);
  } else if (today != fileDateKey) {
    CloseFile();
  } else {
    return;
  }
  CleanUpFolder(fileFolder, fileBase);
  Open(fileFolder, fileBase, today);
}

// A batch is formatted into the chunk, which goes to the file whenever it is full. Returns how
// many entries were formatted.
std::size_t Logger::Impl::WriteBatch() {
  const std::size_t count = batch.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Checked on every entry so that lines after midnight reach the new day's file, which
    // the crash reporter collects by today's date.
    if (batch.DateKeyAt(i) > fileDateKey) {
      WriteOut();
      CloseFile();
      CleanUpFolder(fileFolder, fileBase);
      Open(fileFolder, fileBase, batch.DateKeyAt(i));
    }
    if (fd < 0) return i;
    out.Append(batch.RecordAt(i), batch.SourceAt(i), batch.TextAt(i));
    ++inChunk;
    if (out.byteCount() >= kWriteChunkBytes) WriteOut();
    ++counter;
    if (counter >= kRotateCheckEvery) {
      WriteOut();
      CheckRotate();
      counter = 0;
    }
  }
  return count;
}

// The writer takes the queue under the lock the callers fight over; taking it in runs of a few
// hundred entries keeps the writer's turns at that lock rare. On a busy machine a writer that
// sleeps on an empty queue is woken late, often later than a flood takes to fill the queue, so
// it looks again for a moment before it sleeps. What is formatted goes to the file as soon as
// the queue is found empty.
void Logger::Impl::GatherEntries() {
  const auto start = std::chrono::steady_clock::now();
  for (int spin = 1;; ++spin) {
    const std::size_t waiting = queuedSize.load(std::memory_order_relaxed);
    if (waiting >= kTakeAtLeast) return;
    if (waiting == 0 && out.byteCount() > 0) WriteOut();
    if (spin % 64 == 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waiting > 0 && waited >= kGatherWait) return;
      if (waited >= kPollBeforeSleep) return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

void Logger::Impl::Run() {
  std::unique_lock<QueueMutex> guard(lock);
  for (;;) {
    if (!stopping && !reopen && queue.size() < kTakeAtLeast) {
      guard.unlock();
      GatherEntries();
      guard.lock();
    }
    // Before the entries count as written: whoever waits for them finds the line too.
    if (queue.empty()) TellOfDrops(guard);
    if (written > 0) {
      doneCount += written;
      written = 0;
      progress.notify_all();
    }
    wake.wait(guard, [this] { return stopping || reopen || !queue.empty(); });
    if (reopen) {
      reopen = false;
      guard.unlock();
      WriteOut();
      CloseFile();
      guard.lock();
      continue;
    }
    if (queue.empty()) break;  // stopping with nothing left
    if (fd < 0) {
      std::wstring dir = folder;
      std::wstring base = baseName;
      const int dateKey = queue.DateKeyAt(0);
      guard.unlock();
      ResolveLocation(dir, base);
      CleanUpFolder(dir, base);
      const bool opened = Open(dir, base, dateKey);
      guard.lock();
      if (!opened) {
        // A location changed while this one failed gets its attempt even when stopping, so
        // the entries still queued at exit reach it.
        if (reopen) continue;
        if (stopping) break;
        wake.wait_for(guard, kOpenRetry, [this] { return stopping || reopen; });
      }
      continue;
    }
    batch.Swap(queue);
    queuedSize.store(0, std::memory_order_relaxed);
    guard.unlock();
    // The batch is formatted into the chunk; the chunk goes to the file when it is full or
    // when the queue is found empty, so a flood of small batches costs a call per chunk.
    const std::size_t formatted = WriteBatch();
    const bool allFormatted = formatted == batch.size();
    if (allFormatted) {
      batch.Clear();
      batch.TrimStorage();
    }
    guard.lock();
    if (allFormatted && queue.empty()) TellOfDrops(guard);
    doneCount += written;
    written = 0;
    if (!allFormatted) {
      // The file could not be reopened: the rest waits at the front for the next attempt.
      queue.Prepend(batch, formatted);
      DropOldestOverBound();
      queuedSize.store(queue.size(), std::memory_order_relaxed);
      batch.Clear();
    }
    progress.notify_all();
  }
  doneCount += queue.size();
  queue.Clear();
  TellOfDrops(guard);
  guard.unlock();
  WriteOut();
  CloseFile();
  guard.lock();
  doneCount += written;
  written = 0;
  writerEnded = true;
  progress.notify_all();
}

Logger::Logger() : _impl(std::make_shared<Impl>()) { _impl->owner = this; }

Logger::~Logger() { Shutdown(); }

// The caller's share of an entry: the time, a copy of its text and one short hold of the lock.
// The header and the conversion to UTF-16 are the writer's work.
bool Logger::Impl::Queue(int level, const wchar_t* sourceFile, int line, std::wstring_view text,
                         bool cut) noexcept {
  try {
    const LogTime t = Now();
    const LogRecord record{
        DateKey(t), t.hour * 3600 + t.minute * 60 + t.second, level, CurrentThreadId(), line, cut};
    const std::wstring_view source = SourceName(sourceFile);
    std::unique_lock<QueueMutex> guard(lock);
    if (stopping || !enabled) return false;
    if (!started) {
      writer = std::thread([self = shared_from_this()] { self->Run(); });
      started = true;
    }
    if (queue.size() > kQueueBound) DropOldest();
    // The writer only sleeps on an empty queue, so only the first entry of a burst wakes it.
    const bool wasEmpty = queue.empty();
    if (!queue.Push(record, source, text)) return false;
    ++queuedCount;
    queuedSize.store(queue.size(), std::memory_order_relaxed);
    guard.unlock();
    if (wasEmpty) wake.notify_one();
    return true;
  } catch (...) {
    // No thread for the writer, or a clock that failed: the entry is lost, the caller goes on.
    return false;
  }
}

bool Logger::Write(int level, const wchar_t* sourceFile, int line, const std::wstring& text) {
  const bool cut = text.size() > kMaxTextChars;
  return _impl->Queue(level, sourceFile, line,
                      std::wstring_view(text).substr(0, cut ? kMaxTextChars : text.size()), cut);
}

bool Logger::WriteFormatV(int level, const wchar_t* sourceFile, int line, const wchar_t* format,
                          va_list args) {
  if (level < 1 || level > maxLevel.load() || format == nullptr) return false;
  std::wstring_view text;
  bool cut = false;
  bool queued = false;
  try {
    FormatBuffers spare;
    FormatBuffers& buffers = ThreadFormatBuffers(spare);
    if (FormatText(buffers, format, args, text, cut)) {
      queued = _impl->Queue(level, sourceFile, line, text, cut);
    }
    ReleaseFormatBuffers(buffers);
  } catch (const std::bad_alloc&) {
    // The entry is lost rather than thrown at the caller.
  }
  return queued;
}

bool Logger::SetLogFile(const std::wstring& fullPath) {
  const std::size_t slash = fullPath.rfind(L'/');
  if (slash == std::wstring::npos) return false;
  std::wstring base = fullPath.substr(slash + 1);
  const std::size_t dot = base.rfind(L'.');
  if (dot != std::wstring::npos) base.resize(dot);
  std::lock_guard<QueueMutex> guard(_impl->lock);
  _impl->folder = fullPath.substr(0, slash + 1);
  _impl->baseName = base;
  _impl->reopen = true;
  _impl->wake.notify_one();
  return true;
}

std::wstring Logger::FilePathToday() const {
  std::wstring dir;
  std::wstring base;
  LogTime now;
  {
    std::lock_guard<QueueMutex> guard(_impl->lock);
    dir = _impl->folder;
    base = _impl->baseName;
    now = _impl->Now();
  }
  ResolveLocation(dir, base);
  return LogFilePath(dir, base, DateKey(now));
}

void Logger::Shutdown() {
  Impl& d = *_impl;
  std::unique_lock<QueueMutex> guard(d.lock);
  if (d.stopping) return;
  d.enabled = false;
  d.stopping = true;
  d.wake.notify_all();
  if (!d.writer.joinable()) return;
  if (!d.progress.wait_for(guard, kShutdownWait, [&d] { return d.writerEnded; })) {
    // A thread cannot be killed: the writer keeps its own share of the state and ends alone.
    d.owner = nullptr;
    guard.unlock();
    d.writer.detach();
    std::fputs("Logger: writer did not finish within 5000 ms; left running\n", stderr);
    return;
  }
  guard.unlock();
  d.writer.join();
}

bool Logger::WaitUntilWritten(int timeoutMs) {
  Impl& d = *_impl;
  std::unique_lock<QueueMutex> guard(d.lock);
  const uint64_t target = d.queuedCount;
  return d.progress.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return d.doneCount >= target || d.writerEnded; });
}

void Logger::SetClock(std::function<LogTime()> clock) {
  std::lock_guard<QueueMutex> guard(_impl->lock);
  _impl->clock = std::move(clock);
}

uint64_t Logger::DroppedCount() const {
  std::lock_guard<QueueMutex> guard(_impl->lock);
  return _impl->dropped;
}

Logger* g_pLogger = nullptr;

namespace {

// Made by static initialisation so that anything running before the entry point can log.
struct ProcessLogger {
  Logger logger;
  ProcessLogger() { g_pLogger = &logger; }
  ~ProcessLogger() { g_pLogger = nullptr; }
};

ProcessLogger g_processLogger;

}  // namespace

bool LogFormat(Logger* logger, int line, int level, const wchar_t* sourceFile,
               const wchar_t* format, ...) {
  if (logger == nullptr) return false;
  va_list args;
  va_start(args, format);
  const bool queued = logger->WriteFormatV(level, sourceFile, line, format, args);
  va_end(args);
  return queued;
}

bool LogText(int level, Logger* logger, const wchar_t* sourceFile, const std::wstring& text,
             int line) {
  if (logger == nullptr || level < 1 || level > logger->maxLevel.load()) return false;
  return logger->Write(level, sourceFile, line, text);
}
