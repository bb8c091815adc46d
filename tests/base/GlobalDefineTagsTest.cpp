#include <gtest/gtest.h>

#include <string>

#include "base/GlobalDefine.h"

const char* TryListenTagSeenElsewhere();

namespace {

TEST(GlobalDefine, TagsCompareByValueAcrossUnits) {
  // Another unit's copy arrives as a result would carry it: a text held at another address.
  const char* carried = TryListenTagSeenElsewhere();
  EXPECT_EQ(std::string(carried), "msg_src_sub_page_try_listen_audio");
  EXPECT_EQ(std::string(carried), MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO);
  // A style sample's result must not match the voice sample's tag.
  EXPECT_NE(std::string(carried), MSG_SRC_SUB_PAGE_TRY_LISTEN_STYLE_AUDIO);
}

TEST(GlobalDefine, TagsKeepTheirTexts) {
  const struct {
    const char* tag;
    const char* text;
  } cases[] = {
      {MSG_SRC_PAGE_SELECT_ANCHOR_WND, "msg_src_page_select_anchor_wnd"},
      {MSG_SRC_PAGE_SELECT_BGMUSIC_WND, "msg_src_page_select_bgmusic_wnd"},
      {MSG_SRC_PAGE_SELECT_AUDIOEFFECT_WND, "msg_src_page_select_audioeffect_wnd"},
      {MSG_SRC_PAGE_VIDEO_DEBBING, "msg_src_page_video_debbing"},
      {MSG_SRC_SUB_PAGE_SHOW_AVATAR, "msg_src_sub_page_show_avatar"},
      {MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO, "msg_src_sub_page_try_listen_audio"},
      {MSG_SRC_SUB_PAGE_TRY_LISTEN_STYLE_AUDIO, "msg_src_sub_page_try_listen_style_audio"},
      {MSG_SRC_SUB_PAGE_BGMUSIC_USE, "msg_src_sub_page_bgmusic_use"},
      {MSG_SRC_SUB_PAGE_SELECT_FONT, "msg_src_sub_page_select_font"},
      {FUNC_CHECK_SESITIVE_WORD, "func_check_sesitive_word"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.tag), c.text);
}

}  // namespace
