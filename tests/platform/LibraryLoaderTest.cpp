/*
 * Opens real shared objects through platform::OpenLibrary, using copies of a small test module in
 * a temporary folder. A table ties symbol names to function pointers, and the results are judged
 * by the handle, the pointers, the error text and the error code. A second case reads the
 * process's own memory map to see whether a library is still loaded after its close. The last case
 * checks how OwnModulePath chooses between the program's folder and an environment variable. A
 * handle that comes back belongs to the test, which gives it up with dlclose.
 */
#include "platform/LibraryLoader.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/ProgramPath.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

using AnswerFn = int (*)();
using TwiceFn = int (*)(int);

// The test module under a name of its own, so that no other case has it loaded already.
std::string ModuleCopy(const testing_support::TempFolder& folder, const std::string& name) {
  const fs::path copy = folder.path() / name;
  // A real copy and not a link: dlopen also knows a loaded library by its inode, and would hand
  // back the one already mapped.
  fs::copy_file(QV_LOADER_TEST_MODULE, copy);
  return copy.string();
}

// Searches the text of /proc/self/maps, where Linux names the file behind each mapping, so the
// answer comes from the kernel and not from the loader under test. The search is for a substring:
// pass a full path, and one that is not the beginning of another mapped file's path.
bool Mapped(const std::string& file) {
  std::ifstream maps("/proc/self/maps");
  const std::string all((std::istreambuf_iterator<char>(maps)), {});
  return all.find(file) != std::string::npos;
}

TEST(LibraryLoader, BindsTheWholeTableOrNothingAndSaysWhy) {
  testing_support::TempFolder folder;
  const std::string module = ModuleCopy(folder, "libtable.so");
  folder.Write("notalibrary.so", "text, not code");
  const std::string missing = folder.Utf8("libmissing.so");
  const struct {
    const char* name;
    std::string file;
    const char* second;  // the table's second name, bound to `twice`
    const char* required;
    bool opens;
    std::string error;  // part of the reason
    // Null unless a symbol lookup is what failed; a file that cannot be opened never gets that
    // far.
    const char* missingSymbol;
  } cases[] = {
      {"every function there", module, "qv_loader_test_twice", "qv_loader_test_answer", true, "",
       nullptr},
      {"no such file", missing, "qv_loader_test_twice", nullptr, false,
       missing + ": cannot open shared object file: No such file or directory", nullptr},
      {"a file that is no library", folder.Utf8("notalibrary.so"), "qv_loader_test_twice", nullptr,
       false, folder.Utf8("notalibrary.so") + ": ", nullptr},
      // The entry before the missing one was bound already, and must not stay so.
      {"a function the file lacks", module, "qv_loader_test_thrice", nullptr, false,
       module + ": undefined symbol: qv_loader_test_thrice", "qv_loader_test_thrice"},
      {"a name it must have but lacks", module, "qv_loader_test_twice", "qv_loader_test_version",
       false, "undefined symbol: qv_loader_test_version", "qv_loader_test_version"},
      // A bare name would be searched for among the system's libraries; dlopen would even
      // answer with the program itself.
      {"no file named", "", "qv_loader_test_twice", nullptr, false, "no library file named",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AnswerFn answer = nullptr;
    TwiceFn twice = nullptr;
    // Each entry refers to the local pointer beside it, and OpenLibrary fills the pointer through
    // the entry. Both pointers therefore have to live as long as the table.
    std::vector<platform::LibrarySymbol> table = {{"qv_loader_test_answer", answer},
                                                  {c.second, twice}};
    // An entry with a name alone has no pointer to fill: the symbol only has to exist for the load
    // to succeed.
    if (c.required != nullptr) table.emplace_back(c.required);
    const platform::OpenedLibrary opened = platform::OpenLibrary(c.file, table);
    EXPECT_EQ(opened.handle != nullptr, c.opens) << opened.error;
    if (c.opens) {
      ASSERT_NE(answer, nullptr);
      ASSERT_NE(twice, nullptr);
      EXPECT_EQ(answer(), 42);
      EXPECT_EQ(twice(21), 42);
      EXPECT_TRUE(opened.error.empty());
      ::dlclose(opened.handle);
      continue;
    }
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(twice, nullptr);
    // A substring is enough here, since the rest of the message may be the dynamic loader's own
    // wording.
    EXPECT_NE(opened.error.find(c.error), std::string::npos) << opened.error;
    if (c.missingSymbol == nullptr) {
      EXPECT_EQ(opened.missingSymbol, nullptr);
    } else {
      ASSERT_NE(opened.missingSymbol, nullptr);
      EXPECT_STREQ(opened.missingSymbol, c.missingSymbol);
    }
  }
  // The code tells an absent file (ENOENT) from one that is there but is no library (0). An empty
  // table will do, as both fail before any symbol is looked up.
  EXPECT_EQ(platform::OpenLibrary(missing, {}).code, ENOENT);
  EXPECT_EQ(platform::OpenLibrary(folder.Utf8("notalibrary.so"), {}).code, 0);
}

// A library whose threads or registered types outlive every handle stays in memory after its
// close; one that may go is gone with its last handle, also after a failed load.
TEST(LibraryLoader, OnlyALibraryThatMustStayStaysMapped) {
  testing_support::TempFolder folder;
  const struct {
    const char* name;
    platform::LibraryLife life;
    const char* function;
    bool mappedAfterClose;
  } cases[] = {
      {"closable", platform::LibraryLife::kClosable, "qv_loader_test_answer", false},
      {"staying", platform::LibraryLife::kStaysMapped, "qv_loader_test_answer", true},
      {"closable, lacking a function", platform::LibraryLife::kClosable, "qv_loader_test_none",
       false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a file of its own, liblife1.so to liblife3.so. With a shared name, the library
    // that stays mapped from the second row would make the third row's check fail.
    const std::string module = ModuleCopy(folder, "liblife" + std::to_string(++n) + ".so");
    AnswerFn answer = nullptr;
    const platform::OpenedLibrary opened =
        platform::OpenLibrary(module, {{c.function, answer}}, c.life);
    // The row that lacks a function gets no handle to close, so its library is unmapped only if
    // OpenLibrary closed it on the way out.
    if (opened.handle != nullptr) ::dlclose(opened.handle);
    EXPECT_EQ(Mapped(module), c.mappedAfterClose);
  }
}

TEST(LibraryLoader, TheProgramsOwnModulesStandBesideIt) {
  const char* setting = "QV_LOADER_TEST_MODULE_SETTING";
  const std::string program = platform::WideToUtf8String(platform::GetProgramPath());
  const std::string beside = fs::path(program).parent_path().string() + "/libQvSome.so";
  ::unsetenv(setting);
  EXPECT_EQ(platform::OwnModulePath("libQvSome.so", setting), beside);
  {
    // A variable that is set but empty counts as not set. The block ends this override before the
    // next one begins.
    testing_support::ScopedEnv empty(setting, "");
    EXPECT_EQ(platform::OwnModulePath("libQvSome.so", setting), beside);
  }
  testing_support::ScopedEnv chosen(setting, "/elsewhere/libQvOther.so");
  EXPECT_EQ(platform::OwnModulePath("libQvSome.so", setting), "/elsewhere/libQvOther.so");
}

}  // namespace
