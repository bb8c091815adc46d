// The speech page's number fields with real keys: a letter typed over the selected number is
// refused with a tip by the field and the number, still selected and framed, stays; a paste
// that is not wholly a number is refused whole; a field emptied and left takes its number back;
// and the sentence converts at the speed the field shows, not at the least one.
#include "journey/JourneyFixture.h"

#include <algorithm>
#include <cstdlib>

namespace journey {
namespace {

constexpr char kNumberText[] = "今天天气很好，我们一起去公园散步吧。";

class NumberField : public Journey {};

TEST_F(NumberField, RefusedInputAndAnEmptiedFieldKeepTheSpeed) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(PasteIntoEditor(kMain, kNumberText));
  const auto fieldReads = [&](const std::string& step, const std::string& name,
                              const std::string& text, bool focused) {
    return WaitForControl(
               step, kMain, name,
               [&](const UiControl& c) { return c.text == text && c.Focused() == focused; })
        .has_value();
  };

  // The sentence at the page's own speed, 10.
  const fs::path output = DefaultOutputFolder();
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  const fs::path atTen = WaitForNewFile(output, ".mp3");
  ASSERT_FALSE(atTen.empty());
  const double tenSeconds = Probe(atTen).seconds;
  ASSERT_GT(tenSeconds, 1.0);

  // The 10 in 语速 selected and a typed over it: refused, the 10 stays, and Tab leaves it 10.
  // The field shows it has the keys with the frame, and a tip right under it says why the
  // letter went nowhere.
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_speed"));
  const auto field = WaitForControl("语速 has the keys", kMain, "edit_anchor_speed",
                                    [](const UiControl& c) { return c.Focused(); });
  ASSERT_TRUE(field);
  x.Key("ctrl+a");
  x.Type("a");
  // The tip first: it stays a few seconds only. It stands by the field, over none of it (under
  // it only where that hides no other control's value, which 语调 below rules out here).
  const Box& f = field->box;
  const auto tip = WaitForWindow("a tip by 语速", [&](const UiWindow& w) {
    const Box& t = w.box;
    const bool apart = t.x >= f.x + f.w || t.x + t.w <= f.x || t.y >= f.y + f.h || t.y + t.h <= f.y;
    const int gapX = std::max({0, t.x - (f.x + f.w), f.x - (t.x + t.w)});
    const int gapY = std::max({0, t.y - (f.y + f.h), f.y - (t.y + t.h)});
    return w.cls == "QLabel" && apart && gapX <= 30 && gapY <= 30;
  });
  ASSERT_TRUE(tip);
  ASSERT_TRUE(WaitForControl(
      "a typed over the selected 10 is refused, the field framed", kMain, "edit_anchor_speed",
      [](const UiControl& c) { return c.text == "10" && c.Focused() && c.Framed(); }));
  Shot("语速 after a letter typed over its 10");
  x.Key("Tab");
  ASSERT_TRUE(fieldReads("Tab away: 语速 still reads 10", "edit_anchor_speed", "10", false));

  // The selection stays too: digits typed after the refused letter replace the whole 10
  // (appended to it, 1010 would be cut to 101 and read 20).
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_speed"));
  x.Key("ctrl+a");
  x.Type("a12");
  ASSERT_TRUE(fieldReads("the digits after the letter replace the selected 10", "edit_anchor_speed",
                         "12", true));
  x.Key("ctrl+a");
  x.Type("10");
  ASSERT_TRUE(fieldReads("10 typed back", "edit_anchor_speed", "10", true));

  // A paste that is not wholly a number, over the selected 5 in 音量, is refused whole: its
  // digits alone would make 5 of 0.5.
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  x.Key("ctrl+a");
  ASSERT_TRUE(x.Paste("0.5"));
  x.Key("Tab");
  ASSERT_TRUE(fieldReads("0.5 pasted over 音量's 5 is refused", "edit_anchor_vol", "5", false));
  // 音量 at 6 for the next conversion: an equal conversion would be taken for the first one
  // and not made again, and the volume leaves the length alone.
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_vol"));
  x.Key("ctrl+a");
  x.Type("6");
  x.Key("Tab");
  ASSERT_TRUE(fieldReads("音量 at 6", "edit_anchor_vol", "6", false));

  // 语速 emptied and then left for 开始转换 at once: it takes its 10 back and the sentence
  // converts at 10, as long as before (at 1 it takes about twice as long).
  ASSERT_TRUE(ClickToType(kMain, "edit_anchor_speed"));
  x.Key("ctrl+a");
  x.Key("Delete");
  ASSERT_TRUE(fieldReads("语速 emptied", "edit_anchor_speed", "", true));
  ASSERT_TRUE(ClickControl(kMain, "btn_start_convert"));
  ASSERT_TRUE(fieldReads("语速 left empty takes back its 10", "edit_anchor_speed", "10", false));
  const fs::path again = WaitForNewFile(output, ".mp3", {atTen});
  ASSERT_FALSE(again.empty());
  const double againSeconds = Probe(again).seconds;
  RecordProperty("seconds_at_10_before_after",
                 std::to_string(tenSeconds) + "/" + std::to_string(againSeconds));
  EXPECT_NEAR(againSeconds, tenSeconds, tenSeconds * 0.1)
      << atTen << " " << tenSeconds << " s, " << again << " " << againSeconds << " s";
  Shot("the speech page after the conversion");
}

}  // namespace
}  // namespace journey
