/*
 * Covers the usage reporting from three sides: how an event becomes the ordered field list that is
 * sent, when a start is refused, and which event name and extras each report function puts in the
 * queue. The field test calls a plain function on its own inputs, while the other two go through
 * the one shared DataPostMgr instance. Nothing here starts the manager successfully, and the last
 * test reads the reported events back out of its queue.
 */
#include "net/DataPostMgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "net/DataPostEvents.h"

namespace {

using Fields = DataPostFields;

// Fixes the values that the expected lists repeat through base and leaves open only the two that
// may be missing, the uid and the ua. A change to the constants here has to be made in base as
// well.
DataPostAppInfo App(std::string uid, std::string ua) {
  return DataPostAppInfo{"{D-1}", std::move(uid), "1.0.0.1", "qvdx", "web01", std::move(ua)};
}

DataPostInfo Event(const std::string& name, const Json::Value& extras) {
  return DataPostInfo{name, extras};
}

TEST(DataPostFieldsTest, FieldsFollowTheWireOrder) {
  // The members are set in a different order from the expected one, and jsoncpp keeps object
  // members sorted by name, so the expected order can only come from MakeDataPostFields itself.
  // "other" stands for a member that is not passed on, and the empty sound_id for one that is sent
  // although it has no text.
  Json::Value shuffled(Json::objectValue);
  shuffled["errorMsg"] = "a&b=c";
  shuffled["words_count"] = 321;
  shuffled["other"] = "dropped";
  shuffled["duration"] = 600000;
  shuffled["sound_id"] = "";
  shuffled["sound_type"] = "3";
  shuffled["out_format"] = "mp3";
  // These four fields appear in each expected list, in this order. A uid goes in front of them and
  // a ua behind them; when either is empty its field is left out altogether, unlike an empty
  // extra.
  const Fields base{{"device_number", "{D-1}"},
                    {"version", "1.0.0.1"},
                    {"product", "qvdx"},
                    {"channel", "web01"}};
  const struct {
    const char* name;
    DataPostAppInfo app;
    DataPostInfo info;
    // Values are compared as text and in order, so the number 600000 has to arrive as "600000",
    // and "a&b=c" has to arrive without any escaping at this stage.
    Fields expected;
  } cases[] = {
      {"signed out, unknown system",
       App("", ""),
       Event("start_up", Json::Value(Json::objectValue)),
       {{"type", "3"}, {"event", "start_up"}, base[0], base[1], base[2], base[3]}},
      {"signed in",
       App("u7", "Windows 10"),
       Event("tts", Json::Value(Json::objectValue)),
       {{"type", "3"},
        {"event", "tts"},
        {"uid", "u7"},
        base[0],
        base[1],
        base[2],
        base[3],
        {"ua", "Windows 10"}}},
      {"every extra, in the fixed order, errorMsg as msg",
       App("", ""),
       Event("x", shuffled),
       {{"type", "3"},
        {"event", "x"},
        base[0],
        base[1],
        base[2],
        base[3],
        {"out_format", "mp3"},
        {"sound_type", "3"},
        {"sound_id", ""},
        {"duration", "600000"},
        {"words_count", "321"},
        {"msg", "a&b=c"}}},
      {"extras that are no object",
       App("", ""),
       Event("y", Json::Value("text")),
       {{"type", "3"}, {"event", "y"}, base[0], base[1], base[2], base[3]}},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeDataPostFields(c.app, c.info), c.expected) << c.name;
}

TEST(DataPostStartTest, IncompleteRecordsStartNothing) {
  // Each record lacks exactly one value: the device number, the version or the product. The rest
  // is filled in, so a refusal can only be due to the missing one.
  const DataPostAppInfo records[] = {
      {"", "u", "1.0.0.1", "qvdx", "c", "ua"},
      {"{D}", "u", "", "qvdx", "c", "ua"},
      {"{D}", "u", "1.0.0.1", "", "c", "ua"},
  };
  for (const auto& record : records) {
    EXPECT_FALSE(DataPostStart(std::make_shared<DataPostAppInfo>(record)));
  }
  EXPECT_FALSE(DataPostStart(nullptr));
  // The refused starts must leave the shared instance as it was, since the tests after this one
  // use the same object.
  EXPECT_FALSE(DataPostMgr::Instance().IsStarted());
  DataPostStop();  // returns at once without a start
}

Json::Value Extras(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  // Starting from an object value matters for comparison: jsoncpp treats an empty object and a
  // null value as different.
  Json::Value extras(Json::objectValue);
  for (const auto& [name, value] : members) extras[name] = value;
  return extras;
}

TEST(DataPostEventsTest, ReportersQueueTheirEventWithItsExtras) {
  const Json::Value none(Json::objectValue);
  // Event names are compared letter for letter. Three functions share the name sound_effects_test
  // and differ only in sound_type: "3" for the anchor, "1" for the audio effect and "2" for the
  // background music. An empty argument still yields its member, as the empty sound_id and
  // errorMsg show.
  const struct {
    std::function<void()> report;
    const char* event;
    // Equality in jsoncpp covers the type too, so a duration queued as the text "590001" would not
    // match the number 590001.
    Json::Value extras;
  } cases[] = {
      {ReportStartUp, "start_up", none},
      {ReportDeviceActive, "device_active", none},
      {ReportAccountActive, "account_active", none},
      {[] { ReportSoundEffects("2", "m-9"); }, "sound_effects",
       Extras({{"sound_type", "2"}, {"sound_id", "m-9"}})},
      {ReportCustomMusic, "custom_music", none},
      {ReportSensitive, "sensitive", none},
      {[] { ReportTts("wav"); }, "tts", Extras({{"out_format", "wav"}})},
      {ReportTtsSuccess, "tts_success", none},
      {[] { ReportFileVoice("mp3"); }, "file_voice", Extras({{"out_format", "mp3"}})},
      {ReportFileVoiceSuccess, "file_voice_success", none},
      {ReportTtsTest, "tts_test", none},
      {ReportTtsTestSuccess, "tts_test_success", none},
      {ReportTtsTestFail, "tts_test_fail", none},
      {ReportFileVoiceTest, "file_voice_test", none},
      {ReportFileVoiceTestSuccess, "file_voice_test_success", none},
      {ReportFileVoiceTestFail, "file_voice_test_fail", none},
      {[] { ReportAudioClient("srt"); }, "audio_client", Extras({{"out_format", "srt"}})},
      {ReportAudioClientSuccess, "audio_client_success", none},
      {ReportVideoVoice, "video_voice", none},
      {ReportVideoVoiceSuccess, "video_voice_success", none},
      {[] { ReportVideoText("txt"); }, "video_text", Extras({{"out_format", "txt"}})},
      {ReportVideoTextSuccess, "video_text_success", none},
      {ReportPicture, "picture", none},
      {ReportPictureSuccess, "picture_success", none},
      {ReportPictureTranslation, "picture_translation", none},
      {ReportPictureTranslationSuccess, "picture_translation_success", none},
      {ReportTextTranslation, "text_translation", none},
      {ReportTextTranslationSuccess, "text_translation_success", none},
      {ReportDocTranslation, "doc_translation", none},
      {ReportDocTranslationSuccess, "doc_translation_success", none},
      {[] { ReportAnchorTest("v_12"); }, "sound_effects_test",
       Extras({{"sound_type", "3"}, {"sound_id", "v_12"}})},
      {[] { ReportAudioEffectTest("e1"); }, "sound_effects_test",
       Extras({{"sound_type", "1"}, {"sound_id", "e1"}})},
      {[] { ReportBgMusicTest(""); }, "sound_effects_test",
       Extras({{"sound_type", "2"}, {"sound_id", ""}})},
      {[] { ReportTtsDurationOverrun(590001, 4000); }, "tts_duration_overrun",
       Extras({{"duration", 590001}, {"words_count", 4000}})},
      {ReportUseDubButn, "use_dub_butn", none},
      {ReportVoiceAdd, "voice_add", none},
      {ReportSelectVioceSuccess, "select_vioce_success", none},
      {ReportAddDub, "add_dub", none},
      {ReportUseDub, "use_dub", none},
      {ReportStartSynthesis, "start_synthesis", none},
      {ReportSynthesisSuccess, "synthesis_success", none},
      {ReportSynthesisFailed, "synthesis_failed", none},
      {[] { ReportFailEvent("voice_fail", "t1,40000001,denied"); }, "voice_fail",
       Extras({{"errorMsg", "t1,40000001,denied"}})},
      {[] { ReportFailEvent("custom_fail", ""); }, "custom_fail", Extras({{"errorMsg", ""}})},
  };
  for (const auto& c : cases) {
    c.report();
    const auto queued = DataPostMgr::Instance().QueuedEvents();
    // Ends the test here, because back() on an empty container is undefined.
    ASSERT_FALSE(queued.empty());
    // Only the newest entry is looked at, so events that earlier cases left in the shared queue do
    // not disturb the check.
    EXPECT_EQ(queued.back()->event, c.event);
    EXPECT_EQ(queued.back()->extras, c.extras) << c.event;
  }
}

}  // namespace
