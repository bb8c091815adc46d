/*
 * Turns a fatal signal into a Windows-style exception record and writes it out as UTF-16LE text.
 * BuildCrashReportHeader allocates, so it has to run before any crash. In the handler,
 * ExceptionRecordFromSignal picks the code, then WriteCrashReport sends the prepared header and
 * has AppendExceptionRecord format each record as ASCII before widening it.
 */
#include "app/CrashReport.h"

#include "platform/Fd.h"
#include "platform/Unicode.h"

#include <signal.h>

namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

// Constant data searched front to back, so a lookup in the signal handler allocates nothing and
// does not depend on start-up construction.
constexpr CodeName kCodeNames[] = {
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
};

// A fault this close to the stack pointer hit the guard page below the stack.
constexpr uintptr_t kStackGuardReach = 64 * 1024;

uint32_t FpeCode(int code) {
  switch (code) {
    case FPE_INTDIV:
      return 0xC0000094;
    case FPE_INTOVF:
      return 0xC0000095;
    case FPE_FLTDIV:
      return 0xC000008E;
    case FPE_FLTOVF:
      return 0xC0000091;
    case FPE_FLTUND:
      return 0xC0000093;
    case FPE_FLTRES:
      return 0xC000008F;
    case FPE_FLTSUB:
      return 0xC000008C;
    default:
      return 0xC0000090;
  }
}

// The parameter layout Windows uses for access faults: 0 for a read or 1 for a write, then the
// address. A write to address 0x10 is printed as 1 and 16, because parameters appear in decimal.
void AddMemoryParameters(CrashExceptionRecord& record, const platform::CrashSignalInfo& info) {
  record.parameterCount = 2;
  record.parameters[0] = info.writeAccess ? 1 : 0;
  record.parameters[1] = static_cast<int64_t>(info.faultAddress);
}

}  // namespace

const char* ExceptionCodeName(uint32_t code) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return "EXCEPTION_UNDEFINED";
}

CrashExceptionRecord ExceptionRecordFromSignal(const platform::CrashSignalInfo& info) {
  CrashExceptionRecord record;
  record.address = info.instructionAddress;
  switch (info.signo) {
    case SIGSEGV: {
      // Linux reports a stack overflow as an ordinary SIGSEGV, so the distance to the stack
      // pointer decides. With the pointer at 0x7FFC00010000, a fault at 0x7FFC0000FFF8 lies within
      // 65536 bytes below it and counts as overflow; a null access is far outside. A zero stack
      // pointer leaves nothing to compare.
      const bool nearStack = info.stackPointer != 0 &&
                             info.faultAddress + kStackGuardReach >= info.stackPointer &&
                             info.faultAddress <= info.stackPointer + 4096;
      if (nearStack) {
        record.code = kExceptionStackOverflow;
      } else {
        record.code = kExceptionAccessViolation;
        AddMemoryParameters(record, info);
      }
      break;
    }
    case SIGBUS:
      // A misaligned access carries no parameters; other bus errors, such as touching a mapped
      // file past its end, record the access kind and address.
      record.code = info.code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
      if (record.code == 0xC0000006) AddMemoryParameters(record, info);
      break;
    case SIGILL:
      record.code = (info.code == ILL_PRVOPC || info.code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
      break;
    case SIGFPE:
      record.code = FpeCode(info.code);
      break;
    case SIGTRAP:
      record.code = info.code == TRAP_TRACE ? 0x80000004 : 0x80000003;
      break;
    default:
      // abort() arrives here as SIGABRT. No other case sets flags, so records for the signals
      // above print EXCEPTION_CONTINUABLE.
      record.code = kExceptionFatalAppExit;
      record.flags = 1;
      break;
  }
  return record;
}

std::string BuildCrashReportHeader(const CrashReportHeader& header) {
  std::wstring text = L"ExceptionReport:\r\n\r\n";
  text += L"AppName:" + header.appName + L"\r\n";
  text += L"AppVersion:" + header.appVersion + L"\r\n";
  text += L"pcid:" + header.pcid + L"\r\n";
  text += L"SystemOSMainInfo:" + header.osDescription + L"\r\n";
  text += L"LocalIP:" + header.localIp + L"\r\n";
  text += L"\r\n" + std::wstring(95, L'-') + L"\r\n";
  text += L"\r\nExceptionRecord:\r\n\r\n";
  return platform::WideToUtf16LeBytes(text);
}

void AppendExceptionRecord(platform::SignalSafeText& text, const CrashExceptionRecord& record) {
  text.Append("ExceptionCode:").Append(ExceptionCodeName(record.code)).Append("\r\n");
  text.Append("ExceptionFlags:")
      .Append(record.flags != 0 ? "EXCEPTION_NONCONTINUABLE" : "EXCEPTION_CONTINUABLE")
      .Append("\r\n");
  text.Append("ExceptionAddress:0x").AppendHex(record.address).Append("\r\n");
  const int count = record.parameterCount < CrashExceptionRecord::kMaxParameters
                        ? record.parameterCount
                        : CrashExceptionRecord::kMaxParameters;
  for (int i = 0; i < count; ++i) {
    text.Append("ExceptionInformation[").AppendDecimal(i).Append("]:");
    text.AppendDecimal(record.parameters[i]).Append("\r\n");
  }
}

bool WriteCrashReport(int fd, const std::string& headerBytes, const CrashExceptionRecord* records,
                      std::size_t count) {
  // Static to keep 6 KB off the handler's stack, so calls must not overlap. Each character takes
  // two bytes in wide, so the two sizes must change together.
  static char ascii[2048];
  static char wide[4096];
  // These bytes are already UTF-16LE and must not be widened again. A failed write ends the report
  // with what was written so far.
  if (!platform::WriteAllBytes(fd, headerBytes)) return false;
  for (std::size_t r = 0; r < count; ++r) {
    platform::SignalSafeText text(ascii, sizeof(ascii));
    AppendExceptionRecord(text, records[r]);
    // The block is ASCII, so each character becomes its byte and a zero byte.
    for (std::size_t i = 0; i < text.Size(); ++i) {
      wide[2 * i] = text.Data()[i];
      wide[2 * i + 1] = 0;
    }
    if (!platform::WriteAll(fd, wide, 2 * text.Size()).complete) return false;
  }
  return true;
}
