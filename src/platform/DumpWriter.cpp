/*
 * Builds the dump one item at a time in a static buffer and writes each out before the next, so
 * whatever came before a second fault is already in the file. WriteCrashDump drives the order:
 * header, registers through AppendRegisters, frames from backtrace, then a raw copy of the memory
 * map. The static buffers are shared by the whole process, so two dumps must not be written at the
 * same time.
 */
#include "platform/DumpWriter.h"

#include "platform/Fd.h"
#include "platform/SignalSafeFormat.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace platform {
namespace {

// Static: the alternate stack is small and a crash handler must not allocate.
char g_line[512];
char g_copy[4096];
void* g_frames[64];

// The text is cleared even when the write fails, so the next item starts from an empty buffer.
bool Flush(int fd, SignalSafeText& text) {
  const bool ok = WriteAll(fd, text.Data(), text.Size()).complete;
  text.Clear();
  return ok;
}

void AppendRegisters(SignalSafeText& text, int fd, const void* context) {
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"rip", REG_RIP}, {"rsp", REG_RSP},    {"rbp", REG_RBP}, {"rax", REG_RAX},
      {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX}, {"rsi", REG_RSI},
      {"rdi", REG_RDI}, {"r8", REG_R8},      {"r9", REG_R9},   {"r10", REG_R10},
      {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13}, {"r14", REG_R14},
      {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
  if (context == nullptr) return;
  const auto* uc = static_cast<const ucontext_t*>(context);
  for (const auto& reg : kRegisters) {
    text.Append(reg.name).Append(" 0x").AppendHex(
        static_cast<uint64_t>(uc->uc_mcontext.gregs[reg.index]));
    text.Append("\n");
    Flush(fd, text);
  }
#elif defined(__aarch64__)
  if (context == nullptr) return;
  const auto* uc = static_cast<const ucontext_t*>(context);
  // Each register is flushed by itself: with 16 hex digits a line takes up to 23 bytes, and the 31
  // lines could need 703, more than the 512 of g_line.
  for (int i = 0; i < 31; ++i) {
    text.Append("x").AppendDecimal(i).Append(" 0x").AppendHex(uc->uc_mcontext.regs[i]).Append("\n");
    Flush(fd, text);
  }
  text.Append("sp 0x").AppendHex(uc->uc_mcontext.sp).Append("\npc 0x");
  text.AppendHex(uc->uc_mcontext.pc).Append("\n");
  Flush(fd, text);
#else
  (void)text;
  (void)fd;
  (void)context;
#endif
}

}  // namespace

bool WriteCrashDump(int fd, const CrashSignalInfo& info) {
  SignalSafeText text(g_line, sizeof(g_line));
  text.Append("QVDUMP 1\npid ").AppendDecimal(::getpid()).Append("\ntid ");
  text.AppendDecimal(::syscall(SYS_gettid)).Append("\nsignal ").AppendDecimal(info.signo);
  text.Append(" ").Append(CrashSignalName(info.signo)).Append(" code ").AppendDecimal(info.code);
  text.Append("\naddress 0x").AppendHex(info.faultAddress).Append("\nregisters\n");
  if (!Flush(fd, text)) return false;
  AppendRegisters(text, fd, info.machineContext);

  // At most 64 frames fit; a deeper stack loses its outermost ones.
  const int frames =
      ::backtrace(g_frames, static_cast<int>(sizeof(g_frames) / sizeof(g_frames[0])));
  text.Append("backtrace ").AppendDecimal(frames).Append("\n");
  for (int i = 0; i < frames; ++i) {
    text.Append("0x").AppendHex(reinterpret_cast<uintptr_t>(g_frames[i])).Append("\n");
    if (!Flush(fd, text)) return false;
  }
  text.Append("maps\n");
  if (!Flush(fd, text)) return false;
  const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (maps >= 0) {
    for (;;) {
      const ssize_t n = ::read(maps, g_copy, sizeof(g_copy));
      // End of file and a read error both stop the copy, and the closing line is still tried
      // afterwards.
      if (n <= 0) break;
      if (!WriteAll(fd, g_copy, static_cast<std::size_t>(n)).complete) break;
    }
    ::close(maps);
  }
  text.Append("end\n");
  return Flush(fd, text);
}

}  // namespace platform
