// The speech page's pickers opened by a click, at the screen sizes and scales people use: the
// keyboard's tip stands by the card that has the keys and hides no group row. The 插入停顿
// pop-up is walked with Tab and says which keys work; the 无背景音乐 card takes a click anywhere
// on it.
#include "journey/JourneyFixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace journey {
namespace {

struct Scale {
  const char* name;
  int width;  // the screen, in device pixels
  int height;
  const char* factor;  // QT_SCALE_FACTOR of the client
  double ratio;
};

bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string Text(const Box& b) {
  return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.w) + "x" +
         std::to_string(b.h);
}

class PickerTips : public Journey, public ::testing::WithParamInterface<Scale> {
 protected:
  PickerTips() : Journey(GetParam().width, GetParam().height) {}
  void SetUp() override {
    ::setenv("QT_SCALE_FACTOR", GetParam().factor, 1);
    Journey::SetUp();
  }
  void TearDown() override {
    Journey::TearDown();
    ::unsetenv("QT_SCALE_FACTOR");
  }

  // A click on the control's centre: the client lays its windows out in its own pixels, the
  // screen counts the device's.
  bool ClickScaled(const std::string& title, const std::string& name) {
    const auto window = WaitForWindow("a shown " + name + " in " + title, [&](const UiWindow& w) {
      return w.title == title && w.Find(name) != nullptr;
    });
    if (!window) return false;
    const Box& box = window->Find(name)->box;
    const double ratio = GetParam().ratio;
    x.Click(static_cast<int>(std::lround(box.CenterX() * ratio)),
            static_cast<int>(std::lround(box.CenterY() * ratio)));
    return true;
  }

  // Waits for a window with the keys on a framed control that `match` takes, and a tip shown;
  // the window and the tip's box, or the step fails.
  bool WaitForTip(const std::string& step, const std::function<bool(const UiWindow&)>& match,
                  UiWindow& window, Box& tip) {
    return WaitForWindow(
               step,
               [&](const UiWindow& w) {
                 const UiControl* focus = w.Focused();
                 if (!focus || !focus->Framed() || !match(w)) return false;
                 for (const UiWindow& other : Windows()) {
                   if (other.cls == "QLabel" && !other.box.Empty()) {
                     window = w;
                     tip = other.box;
                     return true;
                   }
                 }
                 return false;
               },
               60s)
        .has_value();
  }
};

TEST_P(PickerTips, TheKeyboardTipHidesNoGroupRowOfThePicker) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  struct Picker {
    const char* opener;
    const char* title;
  } pickers[] = {{"btn_insert_audio", "选择音效"}, {"btn_sel_anchor", "选择主播"}};
  for (const Picker& p : pickers) {
    SCOPED_TRACE(p.title);
    ASSERT_TRUE(ClickScaled(kMain, p.opener));
    // The first card takes the keys, framed, and its tip shows beside it.
    UiWindow picker;
    Box tip;
    ASSERT_TRUE(WaitForTip(
        std::string(p.title) + " with a framed card and its tip",
        [&](const UiWindow& w) { return w.title == p.title && w.active; }, picker, tip));
    const UiControl* card = picker.Focused();
    // On the screen, not only in the program: the tip's frame is drawn in the tip's dark text
    // colour, where the picker shows a light ground.
    const double ratio = GetParam().ratio;
    const auto inked = [&] {
      const unsigned c = x.PixelAt(static_cast<int>(std::lround(tip.x * ratio)),
                                   static_cast<int>(std::lround((tip.y + tip.h / 2) * ratio)));
      return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 3 * 128;
    };
    EXPECT_TRUE(PollUntil(inked, 30s)) << "the tip " << Text(tip) << " is not on the screen";
    Shot(std::string(p.title) + " with the keyboard tip");
    EXPECT_FALSE(Overlap(tip, card->box)) << "the tip hides its card " << Text(card->box);
    int rows = 0;
    for (const UiControl& c : picker.controls) {
      if (c.cls != "ListContainerElementUI" || !c.Visible()) continue;
      ++rows;
      EXPECT_FALSE(Overlap(tip, c.box)) << "the tip " << Text(tip) << " hides the group row \""
                                        << picker.TextOn(c) << "\" " << Text(c.box);
    }
    EXPECT_GT(rows, 0) << "no group rows";
    ASSERT_TRUE(ClickScaled(p.title, "btn_close"));
    ASSERT_TRUE(WaitForNoTitle(p.title));
  }
}

// The pauses' tip is wider than their picker, which stands over the speech page's text: for
// each choice the keys walk to, the tip stands beside the picker and hides no choice and not
// the title.
TEST_P(PickerTips, ThePausesTipHidesNoChoiceAndNoTitle) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(ClickScaled(kMain, "btn_insert_pause"));
  for (int choice = 1; choice <= 8; ++choice) {
    const std::string name = "btn_" + std::to_string(choice);
    SCOPED_TRACE(name);
    UiWindow picker;
    Box tip;
    ASSERT_TRUE(WaitForTip(
        "插入停顿 with the keys on " + name + " and its tip",
        [&](const UiWindow& w) { return w.title == "插入停顿" && w.Focused()->name == name; },
        picker, tip));
    if (choice <= 2) Shot("插入停顿 with the tip of " + name);
    int checked = 0;
    for (const UiControl& c : picker.controls) {
      if (c.name != "lbl_title" && c.name.rfind("btn_", 0) != 0) continue;
      ++checked;
      EXPECT_FALSE(Overlap(tip, c.box))
          << "the tip " << Text(tip) << " hides " << picker.TextOn(c) << " " << Text(c.box);
    }
    EXPECT_EQ(checked, 9) << "the title and eight choices";
    if (choice < 8) {
      ASSERT_TRUE(PressAndWatch("Tab", "插入停顿"));
    }
  }
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("插入停顿"));
}

INSTANTIATE_TEST_SUITE_P(Scales, PickerTips,
                         ::testing::Values(Scale{"One", 1280, 720, "1", 1.0},
                                           Scale{"OneAndAHalf", 1920, 1080, "1.5", 1.5},
                                           Scale{"Two", 2732, 1536, "2", 2.0}),
                         [](const auto& info) { return std::string(info.param.name); });

class SpeechPagePopUps : public Journey {};

TEST_F(SpeechPagePopUps, PausesAreWalkedWithTabAndNoMusicTakesAClickOnItsCard) {
  ASSERT_TRUE(StartClient());
  ASSERT_TRUE(WaitForVoice(kMain));
  ASSERT_TRUE(ClickControl(kMain, "btn_insert_pause"));
  const auto opened = WaitForWindow("插入停顿 with the keys on 0.2秒", [](const UiWindow& w) {
    return w.title == "插入停顿" && w.FocusedText() == "0.2秒";
  });
  ASSERT_TRUE(opened);
  const auto tipShown = [&] {
    for (const UiWindow& w : Windows()) {
      if (w.cls == "QLabel" && !w.box.Empty()) return true;
    }
    return false;
  };
  EXPECT_TRUE(PollUntil(tipShown, 30s)) << "no tip says which keys work";
  Shot("插入停顿 opened by a click");
  for (const char* next : {"0.3秒", "0.5秒"}) {
    const auto walked = PressAndWatch("Tab", "插入停顿");
    ASSERT_TRUE(walked) << "Tab leaves the frame where it was";
    const auto pop = WaitForTitle("插入停顿");
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->FocusedText(), next);
    EXPECT_TRUE(walked->Framed());
  }
  EXPECT_TRUE(PollUntil(tipShown, 30s)) << "the tip went with the first choice";
  Shot("插入停顿 after two Tabs");
  x.Key("Escape");
  ASSERT_TRUE(WaitForNoTitle("插入停顿"));

  ASSERT_TRUE(ClickControl(kMain, "btn_sel_bgm"));
  const auto music = WaitForWindow("选择背景音乐 with its no-music card", [](const UiWindow& w) {
    return w.title == "选择背景音乐" && !w.WithText("无背景音乐").empty();
  });
  ASSERT_TRUE(music);
  // The card, not the text on it: the tile the no-music option stands in.
  const UiControl* card = nullptr;
  for (const UiControl& c : music->controls) {
    if (c.name == "tile_bgm") {
      const UiControl* first = &c + 1;
      if (first < music->controls.data() + music->controls.size() && first->depth == c.depth + 1)
        card = first;
    }
  }
  ASSERT_TRUE(card) << "no first card";
  ASSERT_FALSE(music->WithText("无背景音乐").empty());
  Shot("选择背景音乐 with the no-music card");
  // Low in the card, well below its text.
  x.Click(card->box.CenterX(), card->box.y + card->box.h - 12);
  EXPECT_TRUE(WaitForNoTitle("选择背景音乐", 30s)) << "a click on the card's body did nothing";
  EXPECT_TRUE(WaitForControl("no music chosen", kMain, "btn_sel_bgm",
                             [](const UiControl& c) { return c.text == "不使用背景音乐"; }));
}

}  // namespace
}  // namespace journey
