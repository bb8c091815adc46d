#include <gtest/gtest.h>

#include <string>

#include "base/GlobalDefine.h"

const char* TryListenTagSeenElsewhere();

namespace {

TEST(GlobalDefine, TagsCompareByValueAcrossUnits) {
  const std::string carried = TryListenTagSeenElsewhere();
  EXPECT_EQ(carried, MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO);
  // A style sample's result must not match the voice sample's tag.
  EXPECT_NE(carried, MSG_SRC_SUB_PAGE_TRY_LISTEN_STYLE_AUDIO);
}

}  // namespace
