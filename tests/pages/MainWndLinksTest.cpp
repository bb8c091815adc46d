/*
 * Runs IsWebAddress over a table: http and https pass, upper-case too, when something follows the
 * slashes; other schemes, bare paths and empty text fail.
 */
#include "pages/MainWndLinks.h"

#include <gtest/gtest.h>

namespace {

TEST(MainWndLinks, OnlyWebAddressesGoToTheBrowser) {
  const struct {
    const wchar_t* address;
    bool web;
  } cases[] = {
      {L"https://www.example.com/a?b=1", true},
      {L"HTTP://example.com", true},
      {L"file:///etc/passwd", false},
      {L"/usr/bin/xterm", false},
      {L"javascript:alert(1)", false},
      {L"smb://host/share", false},
      {L"https://", false},
      {L"", false},
      {L"ftp://example.com/x", false},
  };
  for (const auto& c : cases) {
    // Copying each wchar_t into a char works because these addresses are plain ASCII.
    SCOPED_TRACE(testing::Message() << std::string(c.address, c.address + wcslen(c.address)));
    EXPECT_EQ(IsWebAddress(c.address), c.web);
  }
}

}  // namespace
