/*
 * Gives the network tests their shared fixture and the short names of the file and log helpers.
 */
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/Logger.h"
#include "net/HttpGlobal.h"
#include "platform/Unicode.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace net_test {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

using testing_support::LogCapture;

class HttpTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once per suite, before its first test.
  static void SetUpTestSuite() { HttpGlobalInit(); }
};

}  // namespace net_test
