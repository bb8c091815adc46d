/*
 * Checks how catalogue replies in JSON become groups and records, and how the two text helpers
 * read durations and template text. The catalogue tests turn a literal into a JSON value through
 * Reply, hand it to one parser with an empty message, then check the result code and what the
 * message holds. Groups list ids only, while the records stand once each in the message's own
 * list. Sizes are asserted before the records are indexed, so a short list ends the test instead
 * of reading past its end.
 */
#include "logic/CatalogueParser.h"

#include <gtest/gtest.h>

#include "base/JsonHelper.h"

namespace {

// Uses EXPECT and not ASSERT because an ASSERT can only stand in a function returning void; a
// literal that does not parse is reported with its text and the test goes on.
Json::Value Reply(const std::string& text) {
  Json::Value value;
  EXPECT_TRUE(ParseJson(text, value)) << text;
  return value;
}

// The last piece is hundredths, the ones before it seconds, minutes and hours: "01:02:03" is 60000
// + 2000 + 30 = 62030 ms, and a lone "180" is 1800 ms. A fifth piece or a piece that is no number
// makes the whole length 0.
TEST(CatalogueParserTest, DurationPiecesCountFromHundredths) {
  const struct {
    const char* text;
    int32_t ms;
  } cases[] = {
      {"01:02:03", 62030},
      {"5", 50},
      {"1:2:3:4", 3723040},
      {"1:2:3:4:5", 0},
      {"", 0},
      {"180", 1800},
      {"0:30:00", 30000},
      {"x:y", 0},
      // The longest length 32 bits hold; one beyond it, or negative, is no length.
      {"596:31:23:64", 2147483640},
      {"596:31:23:65", 0},
      {"1000:00:00:00", 0},
      {"99999999999", 0},
      {"-5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseBgMusicDuration(c.text), c.ms) << c.text;
}

TEST(CatalogueParserTest, TemplateContentLosesMarkupAndGainsLineEnds) {
  // The literal holds a backslash and an n as two characters, which become one line end; brackets
  // go but the text inside them stays.
  EXPECT_EQ(CleanTemplateContent("a\\nb [x] <y>"), L"a\nb x y");
  EXPECT_EQ(CleanTemplateContent("第一行\\n\\n[[第二]]"), L"第一行\n\n第二");
}

TEST(CatalogueParserTest, VoiceListedTwiceHasOneRecordFromItsFirstListing) {
  GetAnchorInfoMsg msg;
  ASSERT_EQ(0, ParseAnchorCatalogue(Reply(R"({"data":[
      {"id":"g1","title":"热门","childList":[{"id":"a","title":"First"},{"id":7}]},
      {"id":"g2","title":"新","is_new":0,"childList":[{"id":"a","title":"Second"},{"id":"a"}]},
      {"id":"g3","is_new":"0","childList":[]},
      {"id":"g4","childList":5},
      {"id":"g5","is_new":true,"childList":[{"title":"no id"},{"title":"no id either"}]}]})"),
                                    msg));
  // g3 has an empty childList and g4 one that is no array, so both are left out and index 2 below
  // is g5.
  ASSERT_EQ(msg.groups.size(), 3u);
  EXPECT_EQ(msg.groups[0]->anchorIds, (std::list<std::string>{"a", "7"}));
  EXPECT_EQ(msg.groups[1]->anchorIds, (std::list<std::string>{"a", "a"}));
  EXPECT_EQ(msg.groups[2]->anchorIds, (std::list<std::string>{"", ""}));
  EXPECT_TRUE(msg.groups[0]->isNew);   // missing member
  EXPECT_FALSE(msg.groups[1]->isNew);  // integer 0
  EXPECT_TRUE(msg.groups[2]->isNew);   // boolean true reads "true"
  EXPECT_EQ(msg.groups[0]->title, L"热门");
  // The six listings (a, 7, a, a and two without an id) leave three records in the order first
  // met; voices without an id share the record of the empty id.
  ASSERT_EQ(msg.infos.size(), 3u);
  EXPECT_EQ(msg.infos[0]->id, "a");
  EXPECT_EQ(msg.infos[0]->title, L"First");
  EXPECT_EQ(msg.infos[1]->id, "7");
  EXPECT_EQ(msg.infos[2]->id, "");
}

TEST(CatalogueParserTest, StylesReplaceTheVoicesOwnStyleFields) {
  GetAnchorInfoMsg msg;
  ASSERT_EQ(0, ParseAnchorCatalogue(Reply(R"({"data":[{"id":"g","childList":[
      {"id":"plain","emotion_code":"calm","role":"Boy","degree":"2","is_type":"1","is_hot":"0"},
      {"id":"styled","emotion_code":"x","is_type":true,"is_hot":false,"childList":[
        {"id":"s1","emotion_code":"happy","emotion":"开心","emotion_img":"smile","is_hot":0},
        {"id":"s2"}]}]}]})"),
                                    msg));
  ASSERT_EQ(msg.infos.size(), 2u);
  const auto& plain = *msg.infos[0];
  EXPECT_EQ(plain.emotionCode, "calm");
  EXPECT_EQ(plain.role, "Boy");
  EXPECT_EQ(plain.degree, "2");
  EXPECT_EQ(plain.isType, 1);
  EXPECT_FALSE(plain.isHot);
  EXPECT_TRUE(plain.styles.empty());
  const auto& styled = *msg.infos[1];
  // The voice's own "x" is dropped because it has styles; the plain voice above keeps its code.
  EXPECT_EQ(styled.emotionCode, "");
  EXPECT_EQ(styled.isType, 0);  // "true" is no "1"
  EXPECT_TRUE(styled.isHot);    // "false" is no "0"
  ASSERT_EQ(styled.styles.size(), 2u);
  EXPECT_EQ(styled.styles[0]->emotion, L"开心");
  EXPECT_EQ(styled.styles[0]->faceImage, "SelectAnchorWnd/face/smile.png");
  EXPECT_FALSE(styled.styles[0]->isHot);
  // s2 names no image, so the path is still built, around an empty name.
  EXPECT_EQ(styled.styles[1]->faceImage, "SelectAnchorWnd/face/.png");
  EXPECT_TRUE(styled.styles[1]->isHot);
}

TEST(CatalogueParserTest, UnusableDataRefusesTheWholeCatalogue) {
  for (const char* text : {R"({})", R"({"data":{}})", R"({"data":[]})", R"({"data":42})",
                           R"({"data":"[]"})", R"([1,2])", R"("data")"}) {
    GetBgMusicInfoMsg msg;
    EXPECT_EQ(ParseBgMusicCatalogue(Reply(text), msg), TASK_ERR_DATA) << text;
    EXPECT_TRUE(msg.infos.empty() && msg.groups.empty()) << text;
  }
}

// Unlike an empty data array, one that has entries succeeds even when none of them is a usable
// group.
TEST(CatalogueParserTest, EveryGroupLeftOutIsAnEmptySuccess) {
  GetAudioEffectInfoMsg msg;
  EXPECT_EQ(0, ParseAudioEffectCatalogue(Reply(R"({"data":[1,{"childList":{}},"x"]})"), msg));
  EXPECT_TRUE(msg.infos.empty() && msg.groups.empty());
}

TEST(CatalogueParserTest, ItemCataloguesReadTheirOwnMembers) {
  GetBgMusicInfoMsg music;
  ASSERT_EQ(0, ParseBgMusicCatalogue(Reply(R"({"data":[{"id":"m","title":"轻音乐","childList":[
      {"id":"m1","title":"晨","path":"https://x/m1.mp3","duration":"02:30:00"},
      {"id":"m2","duration":180},{"id":"m3","duration":[1]}]}]})"),
                                     music));
  ASSERT_EQ(music.infos.size(), 3u);
  EXPECT_EQ(music.infos[0]->duration, 150000);
  EXPECT_EQ(music.infos[0]->path, "https://x/m1.mp3");
  // A JSON number is read like its text, so 180 means hundredths here too; an array gives 0.
  EXPECT_EQ(music.infos[1]->duration, 1800);
  EXPECT_EQ(music.infos[2]->duration, 0);
  EXPECT_EQ(music.groups[0]->itemIds, (std::list<std::string>{"m1", "m2", "m3"}));

  GetTextTemplateInfoMsg templates;
  ASSERT_EQ(0, ParseTextTemplateCatalogue(
                   Reply(R"({"data":[{"id":"t","childList":[{"id":"t1","content":"a\\nb<c>"}]}]})"),
                   templates));
  EXPECT_EQ(templates.infos[0]->content, L"a\nbc");
}

}  // namespace
