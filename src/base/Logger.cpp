#include "base/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "base/LogEntryFormatter.h"
#include "base/LogEntryQueue.h"
#include "base/LogEntryRing.h"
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

// The caller's copy of an entry, swapped into the ring; what comes back is reused.
std::wstring& CallerChars() {
  thread_local std::wstring chars;
  return chars;
}
constexpr std::size_t kKeptCallerChars = 65536;

std::vector<wchar_t>& FormatBuffer() {
  thread_local std::vector<wchar_t> buffer(1024);
  return buffer;
}

// One huge message must not keep megabytes per thread for the life of the thread.
void ReleaseFormatBuffer() {
  std::vector<wchar_t>& buffer = FormatBuffer();
  if (buffer.size() > 65536) std::vector<wchar_t>(1024).swap(buffer);
}

// The text of a formatted entry, in a buffer of the calling thread; a text longer than the cap
// is cut to it. False when the format cannot be applied to its arguments.
bool FormatText(const wchar_t* format, va_list args, std::wstring_view& text, bool& cut) {
  std::vector<wchar_t>& buffer = FormatBuffer();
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

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

std::string PathBytes(const std::wstring& path) { return platform::WideToUtf8String(path); }

// Before start-up names the log, entries go beside the program, into "log/<program name>".
void ResolveLocation(std::wstring& dir, std::wstring& base) {
  if (!dir.empty() && !base.empty()) return;
  const fs::path program(PathBytes(platform::GetProgramPath()));
  if (dir.empty()) dir = platform::Utf8ToWideString(program.parent_path().string()) + L"/log/";
  if (base.empty()) base = platform::Utf8ToWideString(program.stem().string());
}

}  // namespace

struct Logger::Impl : std::enable_shared_from_this<Logger::Impl> {
  // Callers do not take this lock: it guards the writer's control (stopping, reopening, the
  // location, its progress) and the writer's sleep.
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable progress;
  LogEntryRing ring{kQueueBound};
  std::atomic<bool> started = false;
  // Set while the writer sleeps on an empty ring: only then does a caller take the lock to wake it.
  std::atomic<bool> writerIdle = false;
  bool stopping = false;
  bool writerEnded = false;
  bool reopen = false;
  std::wstring folder;
  std::wstring baseName;
  // Every entry admitted before this ticket is in the file or was sacrificed.
  uint64_t resolved = 0;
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
  // The ticket after the last entry taken from the ring, after the last one of a batch wholly
  // formatted into `out`, and after the last one in the file.
  uint64_t takenUpTo = 0;
  uint64_t formattedUpTo = 0;
  uint64_t writtenUpTo = 0;

  bool Queue(int level, const wchar_t* sourceFile, int line, std::wstring_view text,
             bool cut) noexcept;
  bool StartWriter();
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
  void DropHeldBackOverBound();
  void PublishProgress();
};

void Logger::Impl::Limits(uint32_t& folderLimitOut, uint32_t& fileSizeLimitOut) {
  std::lock_guard<std::mutex> guard(lock);
  folderLimitOut = owner ? owner->folderLimit.load() : 0x1F400000;
  fileSizeLimitOut = owner ? owner->fileSizeLimit.load() : 0xA00000;
}

// Entries the writer took but could not write because the file could not be reopened are
// older than any in the ring, so they give way first.
void Logger::Impl::DropHeldBackOverBound() {
  while (!batch.empty() && batch.size() + ring.Waiting() > kQueueBound + 1) {
    batch.DropOldest();
    ring.AddDropped(1);
  }
}

void Logger::Impl::PublishProgress() {
  if (writtenUpTo <= resolved) return;
  resolved = writtenUpTo;
  progress.notify_all();
}

bool Logger::Impl::Open(const std::wstring& dir, const std::wstring& base, int dateKey) {
  std::error_code error;
  fs::create_directories(PathBytes(dir), error);
  const std::wstring path = dir + base + DateText(dateKey) + L".log";
  const int handle =
      ::open(PathBytes(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (handle < 0) return false;
  struct stat info {};
  if (::fstat(handle, &info) == 0 && info.st_size == 0) {
    static const char kByteOrderMark[] = {'\xFF', '\xFE'};
    WriteAll(handle, kByteOrderMark, sizeof kByteOrderMark);
  }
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
  if (fd >= 0 && out.byteCount() > 0) WriteAll(fd, out.data(), out.byteCount());
  out.Clear();
  writtenUpTo = formattedUpTo;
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
    // The texts were written on the callers' cores; fetching the next ones while this one is
    // formatted keeps the writer from waiting on each in turn.
    if (i + 2 < count) {
      const char* at = reinterpret_cast<const char*>(batch.SourceAt(i + 2).data());
      const std::wstring_view ahead = batch.TextAt(i + 2);
      const char* end = reinterpret_cast<const char*>(ahead.data() + ahead.size());
      for (; at < end; at += 64) __builtin_prefetch(at);
    }
    out.Append(batch.RecordAt(i), batch.SourceAt(i), batch.TextAt(i));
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

// Called when the ring is empty. On a busy machine a writer that sleeps is woken late, often
// later than a flood takes to fill the ring, so it looks again for a moment before it sleeps,
// and lets a trickle gather into a run worth taking. What is formatted goes to the file as soon
// as the ring is found empty.
void Logger::Impl::GatherEntries() {
  const auto start = std::chrono::steady_clock::now();
  for (int spin = 1;; ++spin) {
    const uint64_t waiting = ring.Waiting();
    if (waiting >= kTakeAtLeast) return;
    if (waiting == 0 && out.byteCount() > 0) WriteOut();
    if (spin % 16 == 0) {
      const auto waited = std::chrono::steady_clock::now() - start;
      if (waiting > 0 && waited >= kGatherWait) return;
      if (waited >= kPollBeforeSleep) return;
    }
    // Every look at the ring takes its counters' cache lines from the callers that write them.
    for (int i = 0; i < 16; ++i) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
}

void Logger::Impl::Run() {
  std::unique_lock<std::mutex> guard(lock);
  for (;;) {
    PublishProgress();
    if (reopen) {
      reopen = false;
      guard.unlock();
      WriteOut();
      CloseFile();
      guard.lock();
      continue;
    }
    if (batch.empty() && ring.Waiting() == 0) {
      if (stopping) break;
      guard.unlock();
      GatherEntries();
      guard.lock();
      PublishProgress();
      if (!stopping && !reopen && ring.Waiting() == 0) {
        // Set before the ring is looked at once more under the lock: a caller that admits an
        // entry after that look sees the flag and wakes the writer through the lock.
        writerIdle.store(true, std::memory_order_seq_cst);
        wake.wait(guard, [this] { return stopping || reopen || ring.Waiting() > 0; });
        writerIdle.store(false, std::memory_order_relaxed);
      }
      continue;
    }
    if (fd < 0) {
      int dateKey = 0;
      if (!batch.empty()) {
        dateKey = batch.DateKeyAt(0);
      } else if (!ring.OldestDateKey(dateKey)) {
        continue;
      }
      std::wstring dir = folder;
      std::wstring base = baseName;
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
        DropHeldBackOverBound();
        wake.wait_for(guard, kOpenRetry, [this] { return stopping || reopen; });
      }
      continue;
    }
    guard.unlock();
    if (batch.empty()) takenUpTo = ring.TakeAll(batch);
    // The batch is formatted into the chunk; the chunk goes to the file when it is full or
    // when the ring is found empty, so a flood of small batches costs a call per chunk.
    const std::size_t formatted = WriteBatch();
    for (std::size_t i = 0; i < formatted; ++i) batch.DropOldest();
    if (batch.empty()) {
      formattedUpTo = takenUpTo;
      // The batch's last entries may have gone out with the chunk already, or the batch may
      // have held only tickets passed by: nothing is left for a later write to account for.
      if (out.byteCount() == 0) writtenUpTo = formattedUpTo;
      batch.Clear();
    }
    // Otherwise the file could not be reopened: the rest waits in front for the next attempt.
    guard.lock();
  }
  guard.unlock();
  WriteOut();
  CloseFile();
  guard.lock();
  PublishProgress();
  writerEnded = true;
  progress.notify_all();
}

Logger::Logger() : _impl(std::make_shared<Impl>()) { _impl->owner = this; }

Logger::~Logger() { Shutdown(); }

bool Logger::Impl::StartWriter() {
  std::lock_guard<std::mutex> guard(lock);
  if (stopping) return false;
  if (!started.load(std::memory_order_relaxed)) {
    writer = std::thread([self = shared_from_this()] { self->Run(); });
    started.store(true, std::memory_order_release);
  }
  return true;
}

// The caller's share of an entry: the time, a copy of its text into storage of its own, and a
// place in the ring. The header and the conversion to UTF-16 are the writer's work.
bool Logger::Impl::Queue(int level, const wchar_t* sourceFile, int line, std::wstring_view text,
                         bool cut) noexcept {
  try {
    const LogTime t = Now();
    const LogRecord record{
        DateKey(t), t.hour * 3600 + t.minute * 60 + t.second, level, CurrentThreadId(), line, cut};
    const std::wstring_view source = SourceName(sourceFile);
    std::wstring& chars = CallerChars();
    chars.assign(source);
    chars.append(text);
    if (!started.load(std::memory_order_acquire) && !StartWriter()) return false;
    const bool queued = ring.Push(record, source.size(), chars);
    // What came back is an earlier entry's storage; a huge one is not kept by this thread.
    if (chars.capacity() > kKeptCallerChars) std::wstring().swap(chars);
    // One caller wakes the writer; the others, until it is up, must not each take the lock
    // and call into the kernel.
    if (queued && writerIdle.load(std::memory_order_seq_cst) &&
        writerIdle.exchange(false, std::memory_order_seq_cst)) {
      std::lock_guard<std::mutex> guard(lock);
      wake.notify_one();
    }
    return queued;
  } catch (...) {
    // No memory for the copy, no thread for the writer, or a clock that failed: the entry is
    // lost, the caller goes on.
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
    // The storage the entry is copied into came back from the ring and was last touched on
    // other cores; asking for it now lets that overlap with the formatting.
    const std::wstring& chars = CallerChars();
    for (std::size_t at = 0; at < std::min<std::size_t>(chars.capacity(), 1024); at += 16) {
      __builtin_prefetch(chars.data() + at, 1);
    }
    if (FormatText(format, args, text, cut)) {
      queued = _impl->Queue(level, sourceFile, line, text, cut);
    }
    ReleaseFormatBuffer();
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
  std::lock_guard<std::mutex> guard(_impl->lock);
  _impl->folder = fullPath.substr(0, slash + 1);
  _impl->baseName = base;
  _impl->reopen = true;
  _impl->wake.notify_one();
  return true;
}

void Logger::Shutdown() {
  Impl& d = *_impl;
  std::unique_lock<std::mutex> guard(d.lock);
  if (d.stopping) return;
  d.stopping = true;
  d.ring.Close();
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
  const uint64_t target = d.ring.Admitted();
  std::unique_lock<std::mutex> guard(d.lock);
  return d.progress.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                             [&] { return d.resolved >= target || d.writerEnded; });
}

void Logger::SetClock(std::function<LogTime()> clock) {
  std::lock_guard<std::mutex> guard(_impl->lock);
  _impl->clock = std::move(clock);
}

uint64_t Logger::DroppedCount() const { return _impl->ring.Dropped(); }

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
