/*
 * Checks the crash report's text, the mapping from signals to exception codes, and the handler's
 * helpers, all inside the test process and without a real crash. Hand-made headers and records go
 * through the real writer into an in-memory file, whose bytes are decoded and compared with the
 * whole expected text. Signal details are plain values in a table, so kinds of failure that are
 * hard to provoke can be covered too. The remaining tests call the handler's static functions on a
 * command line, the running system and a temporary home folder.
 */
#include "app/CrashReport.h"

#include "BuildConfig.h"
#include "app/CrashHandler.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace {

std::wstring ReportText(const CrashReportHeader& header, const CrashExceptionRecord* records,
                        std::size_t count) {
  // An anonymous memory file gives the writer a real descriptor and leaves nothing on disk once it
  // is closed.
  const int fd = ::memfd_create("report", 0);
  EXPECT_TRUE(WriteCrashReport(fd, BuildCrashReportHeader(header), records, count));
  std::string bytes;
  char buffer[4096];
  ::lseek(fd, 0, SEEK_SET);
  // Appending by count keeps the zero bytes that UTF-16 puts in each ASCII character; treating the
  // buffer as a C string would stop at the first one.
  for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) bytes.append(buffer, n);
  ::close(fd);
  // No byte-order mark: the first code unit is the 'E' of "ExceptionReport".
  EXPECT_EQ(bytes.substr(0, 2), std::string("E\0", 2));
  return platform::Utf16LeBytesToWide(bytes);
}

TEST(CrashReport, NestedRecordsGiveTwoBlocksOuterFirst) {
  CrashExceptionRecord outer;
  outer.code = 0xC0000005;
  outer.address = 0x7FF61A2B;
  outer.parameterCount = 2;
  outer.parameters[0] = 1;
  // Parameters are signed and printed in decimal, so this one must appear as -4096 and not as a
  // huge unsigned number.
  outer.parameters[1] = -4096;
  CrashExceptionRecord inner;
  // This code has no name in the table, so the second block must read EXCEPTION_UNDEFINED. With no
  // parameters set, it also has no ExceptionInformation lines.
  inner.code = 0xE06D7363;
  inner.flags = 1;
  inner.address = 0;
  const CrashExceptionRecord records[] = {outer, inner};
  const std::wstring text = ReportText(
      {L"Vuzad", L"1.0.0.1", L"0a1b", L"Debian 12(6.1.0 -amd64)\r\n", L"192.168.1.5"}, records, 2);
  // The system text brings its own line end and the report adds another, which gives the blank
  // line before LocalIP.
  const std::wstring expected =
      L"ExceptionReport:\r\n\r\n"
      L"AppName:Vuzad\r\n"
      L"AppVersion:1.0.0.1\r\n"
      L"pcid:0a1b\r\n"
      L"SystemOSMainInfo:Debian 12(6.1.0 -amd64)\r\n\r\n"
      L"LocalIP:192.168.1.5\r\n"
      L"\r\n" +
      std::wstring(95, L'-') +
      L"\r\n"
      L"\r\nExceptionRecord:\r\n\r\n"
      L"ExceptionCode:EXCEPTION_ACCESS_VIOLATION\r\n"
      L"ExceptionFlags:EXCEPTION_CONTINUABLE\r\n"
      L"ExceptionAddress:0x7FF61A2B\r\n"
      L"ExceptionInformation[0]:1\r\n"
      L"ExceptionInformation[1]:-4096\r\n"
      L"ExceptionCode:EXCEPTION_UNDEFINED\r\n"
      L"ExceptionFlags:EXCEPTION_NONCONTINUABLE\r\n"
      L"ExceptionAddress:0x0\r\n";
  EXPECT_EQ(text, expected);
}

TEST(CrashReport, SignalsMapOntoTheExceptionCodes) {
  struct Case {
    const char* name;
    int signo;
    int code;
    uintptr_t faultAddress;
    bool write;
    const char* expected;
    // Expected parameter count: 2 for the faults that carry an access kind and an address,
    // otherwise 0.
    int parameters;
  } cases[] = {
      {"write to a bad address", SIGSEGV, SEGV_MAPERR, 0x10, true, "EXCEPTION_ACCESS_VIOLATION", 2},
      {"hit the stack guard", SIGSEGV, SEGV_ACCERR, 0x7FFF0000 - 8, true,
       "EXCEPTION_STACK_OVERFLOW", 0},
      {"integer divide", SIGFPE, FPE_INTDIV, 0, false, "EXCEPTION_INT_DIVIDE_BY_ZERO", 0},
      {"float overflow", SIGFPE, FPE_FLTOVF, 0, false, "EXCEPTION_FLT_OVERFLOW", 0},
      {"misaligned", SIGBUS, BUS_ADRALN, 0x3, false, "EXCEPTION_DATATYPE_MISALIGNMENT", 0},
      {"mapped file gone", SIGBUS, BUS_ADRERR, 0x5000, false, "EXCEPTION_IN_PAGE_ERROR", 2},
      {"illegal opcode", SIGILL, ILL_ILLOPC, 0, false, "EXCEPTION_ILLEGAL_INSTRUCTION", 0},
      {"privileged", SIGILL, ILL_PRVOPC, 0, false, "EXCEPTION_PRIV_INSTRUCTION", 0},
      {"breakpoint", SIGTRAP, TRAP_BRKPT, 0, false, "EXCEPTION_BREAKPOINT", 0},
      {"single step", SIGTRAP, TRAP_TRACE, 0, false, "EXCEPTION_SINGLE_STEP", 0},
      {"abort", SIGABRT, SI_TKILL, 0, false, "EXCEPTION_UNDEFINED", 0},
  };
  for (const Case& c : cases) {
    platform::CrashSignalInfo info;
    info.signo = c.signo;
    info.code = c.code;
    info.faultAddress = c.faultAddress;
    info.writeAccess = c.write;
    info.instructionAddress = 0x401000;
    // All cases share this stack pointer. Only the stack guard case faults next to it, at
    // 0x7FFF0000 - 8 = 0x7FFEFFF8; the write to 0x10 is far away and stays an access violation.
    info.stackPointer = 0x7FFF0000;
    const CrashExceptionRecord record = ExceptionRecordFromSignal(info);
    EXPECT_STREQ(ExceptionCodeName(record.code), c.expected) << c.name;
    EXPECT_EQ(record.parameterCount, c.parameters) << c.name;
    // The record's address is the faulting instruction's, not the memory address it touched, which
    // goes into the second parameter.
    EXPECT_EQ(record.address, 0x401000u) << c.name;
    if (c.parameters == 2) {
      EXPECT_EQ(record.parameters[0], c.write ? 1 : 0) << c.name;
      EXPECT_EQ(record.parameters[1], static_cast<int64_t>(c.faultAddress)) << c.name;
    }
  }
}

TEST(CrashReport, CodesOutsideTheTableAreUndefined) {
  EXPECT_STREQ(ExceptionCodeName(0xC00000FD), "EXCEPTION_STACK_OVERFLOW");
  EXPECT_STREQ(ExceptionCodeName(0x80000002), "EXCEPTION_DATATYPE_MISALIGNMENT");
  EXPECT_STREQ(ExceptionCodeName(0), "EXCEPTION_UNDEFINED");
  // The sum is 0xC0000194: a code that merely resembles a listed one must not borrow its name.
  EXPECT_STREQ(ExceptionCodeName(0xC0000094 + 0x100), "EXCEPTION_UNDEFINED");
}

// The last case has "--type" inside a file path, with no equals sign, and still yields 4, the same
// kind as a utility process.
TEST(CrashHandler, ProcessKindFromTheSwitch) {
  struct Case {
    const wchar_t* commandLine;
    int kind;
  } cases[] = {
      {L"Vuzad", 0},
      {L"", 0},
      {L"Vuzad --type=gpu-process --x", 1},
      {L"Vuzad --type=renderer", 2},
      {L"Vuzad --type=plugin", 3},
      {L"Vuzad --type=utility", 4},
      {L"Vuzad C:/a--typeb/file.txt", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CrashHandler::ProcessKindFromCommandLine(c.commandLine), c.kind) << c.commandLine;
  }
}

TEST(CrashHandler, OsDescriptionEndsWithItsOwnLineEnd) {
  const std::wstring os = CrashHandler::GetOSDescription();
  // Stops the test here if the text is too short, since size() - 2 would wrap around below.
  ASSERT_GE(os.size(), 2u);
  EXPECT_EQ(os.substr(os.size() - 2), L"\r\n");
  EXPECT_NE(os.find(L'('), std::wstring::npos);
}

TEST(CrashHandler, DefaultEnvironmentUsesThePerUserDumpFolderAndDeviceId) {
  testing_support::TempFolder home;
  // Declared after the folder, so both variables' guards are destroyed before the folder they
  // point to.
  testing_support::ScopedEnv homeEnv{"HOME", home.str()};
  testing_support::ScopedEnv dataEnv{"XDG_DATA_HOME", home.Utf8("data")};
  const std::string userFolder = home.Utf8("data/" QV_BRAND_KEY_A "Vuzad");
  // The id must be on disk before DefaultEnvironment runs, because the device id is expected to
  // come from this file.
  home.Write("data/" QV_BRAND_KEY_A "Vuzad/ApplicationId/id",
             "0A1B2C3D-AAAA-BBBB-CCCC-000000000001");

  const CrashEnvironment env = CrashHandler::DefaultEnvironment();
  EXPECT_EQ(platform::WideToUtf8String(env.dumpFolder), userFolder + "/Dump/");
  EXPECT_EQ(env.deviceId, L"0A1B2C3D-AAAA-BBBB-CCCC-000000000001");
  // The dump folder already ends with a slash, so the file name is joined to it directly.
  EXPECT_EQ(CrashReportPath(env.dumpFolder), env.dumpFolder + L"core_errfile.dat");
}

}  // namespace
