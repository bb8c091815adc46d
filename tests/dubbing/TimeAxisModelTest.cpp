/*
 * Checks how the time axis model stores clips, muted ranges and subtitles, and what it reports to
 * its sink. RecordingSink turns the reports into lines of text, so a test compares the order of
 * events as well as their number. Most tests take ids from a letter sequence, which lets expected
 * logs name elements before they exist. Subtitles are tied to a clip by its id, and much of the
 * checking is about that tie: shifted times, removal along with the clip, and unlinking when the
 * subtitle goes first.
 */
#include "dubbing/TimeAxisModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Records what the view is told, in order, as "added 0 A", "removed 2 S1", "cleared 0".
class RecordingSink : public ITimeAxisModelSink {
 public:
  void OnModelAdded(int kind, const std::string& id) override { Log("added", kind, id); }
  void OnModelUpdated(int kind, const std::string& id) override { Log("updated", kind, id); }
  void OnModelRemoved(int kind, const std::string& id) override {
    Log("removed", kind, id);
    // The line is logged before the hook runs, so removals the hook makes appear after the one
    // that caused them.
    if (onRemoved) onRemoved(kind, id);
  }
  void OnModelCleared(int kind) override { Log("cleared", kind, ""); }

  std::vector<std::string> log;
  std::function<void(int, const std::string&)> onRemoved;

 private:
  void Log(const char* what, int kind, const std::string& id) {
    log.push_back(std::string(what) + " " + std::to_string(kind) + (id.empty() ? "" : " " + id));
  }
};

// Ids in the order they are made: "A", "B", ... so the map order is known.
TimeAxisModel::IdMaker Letters() {
  // Copies of the returned maker share this counter, so they carry on one sequence instead of each
  // starting again at A.
  auto next = std::make_shared<char>('A');
  return [next]() { return std::string(1, (*next)++); };
}

class TimeAxisModelTest : public ::testing::Test {
 protected:
  // Declared before the model, which takes its address. Members are destroyed in reverse order, so
  // the sink is still there while the model goes.
  RecordingSink sink;
  TimeAxisModel model{&sink, Letters()};

  std::string Clip(int begin, int end, const std::wstring& text = L"clip") {
    return model.AddAudioElement(L"/tmp/a.mp3", "{}", text, begin, end, 1, 2, "");
  }
};

}  // namespace

TEST(TimeAxisModelIds, AreBracedUpperCaseGuids) {
  TimeAxisModel model;
  const std::string a = model.AddMufflingElement(L"消声片段", 0, 5000);
  const std::string b = model.AddMufflingElement(L"消声片段", 0, 5000);
  const std::regex guid(
      R"(\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})");
  EXPECT_TRUE(std::regex_match(a, guid)) << a;
  EXPECT_NE(a, b);
}

TEST_F(TimeAxisModelTest, EmptyTextAddsNothing) {
  EXPECT_EQ(Clip(0, 1000, L""), "");
  EXPECT_EQ(model.AddSubtitleElement(L"", "", 0, 10), "");
  EXPECT_EQ(model.AddMufflingElement(L"", 0, 10), "");
  EXPECT_TRUE(sink.log.empty());
  EXPECT_EQ(model.Count(kAudioElement) + model.Count(kSubtitleElement), 0u);
}

TEST_F(TimeAxisModelTest, AddingFillsTheRecords) {
  const std::string a = model.AddAudioElement(L"/tmp/a.mp3", "{\"x\":1}", L"你好", 1000, 4000, 1, 2,
                                              "[{\"text\":\"你好\"}]");
  // Fetched before the subtitle exists and still used after it is added: the check of _subtitleIds
  // below works because the getter hands out the live record, not a snapshot.
  auto clip = model.GetAudioElement(a);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->_kind, kAudioElement);
  EXPECT_EQ(clip->_begin, 1000);
  EXPECT_EQ(clip->_end, 4000);
  EXPECT_EQ(clip->_source, 1);
  EXPECT_EQ(clip->_channels, 2);
  EXPECT_EQ(clip->_clipJson, "{\"x\":1}");
  EXPECT_TRUE(clip->_hasSentences);
  EXPECT_EQ(clip->_volume, 100);
  // A subtitle of a clip sits at the clip's begin plus its offsets; one without a clip at its
  // own times.
  const std::string s = model.AddSubtitleElement(L"第一句", a, 0, 800);
  // An unknown clip id does not refuse the subtitle; 2000 and 2500 are then taken as times, not as
  // offsets.
  const std::string lone = model.AddSubtitleElement(L"原声", "nope", 2000, 2500);
  EXPECT_EQ(model.GetSubtitleElement(s)->_begin, 1000);
  EXPECT_EQ(model.GetSubtitleElement(s)->_end, 1800);
  EXPECT_EQ(model.GetSubtitleElement(s)->_offsetEnd, 800);
  EXPECT_EQ(model.GetSubtitleElement(lone)->_begin, 2000);
  EXPECT_EQ(clip->_subtitleIds, std::vector<std::string>{s});
  EXPECT_EQ(sink.log, (std::vector<std::string>{"added 0 A", "added 2 B", "added 2 C"}));
}

TEST_F(TimeAxisModelTest, RemovalsReachTheViewInTheOwnersOrder) {
  // Four subtitles exist in each case: C and D on clip A, E on clip B, and F alone. Removing A
  // thus leaves 2, and clearing the audio leaves only F.
  const struct {
    const char* what;
    std::function<void(TimeAxisModel&)> act;
    std::vector<std::string> log;
    size_t subtitlesLeft;
  } cases[] = {
      {"a clip, then each of its subtitles in id order",
       [](TimeAxisModel& m) { m.RemoveAudioElement("A"); },
       {"removed 0 A", "removed 2 C", "removed 2 D"},
       2},
      {"clearing audio removes every clip's subtitles first, lone ones stay",
       [](TimeAxisModel& m) { m.ClearAudioElements(); },
       {"removed 2 C", "removed 2 D", "removed 2 E", "cleared 0"},
       1},
      {"a subtitle alone",
       [](TimeAxisModel& m) { m.RemoveSubtitleElement("D"); },
       {"removed 2 D"},
       3},
      {"clearing subtitles", [](TimeAxisModel& m) { m.ClearSubtitleElements(); }, {"cleared 2"}, 0},
      {"unknown ids do nothing",
       [](TimeAxisModel& m) {
         m.RemoveAudioElement("Z");
         m.RemoveSubtitleElement("Z");
         m.RemoveMufflingElement("Z");
         // F was added with an empty clip id, so an empty argument must not be matched against
         // lone subtitles, or F would go and 3 would be left.
         m.RemoveLinkedSubtitles("");
       },
       {},
       4},
  };
  for (const auto& c : cases) {
    RecordingSink s;
    TimeAxisModel m(&s, Letters());
    m.AddAudioElement(L"a", "", L"clip A", 0, 1000, 0, 1, "");     // A
    m.AddAudioElement(L"b", "", L"clip B", 2000, 3000, 0, 1, "");  // B
    m.AddSubtitleElement(L"a1", "A", 0, 400);                      // C
    m.AddSubtitleElement(L"a2", "A", 400, 900);                    // D
    m.AddSubtitleElement(L"b1", "B", 0, 500);                      // E
    m.AddSubtitleElement(L"lone", "", 5000, 6000);                 // F
    // Drops the six "added" lines so that only the action's own reports are compared.
    s.log.clear();
    c.act(m);
    EXPECT_EQ(s.log, c.log) << c.what;
    EXPECT_EQ(m.Count(kSubtitleElement), c.subtitlesLeft) << c.what;
  }
}

TEST_F(TimeAxisModelTest, RemovingASubtitleUnlinksItFromItsClip) {
  const std::string a = Clip(0, 1000);
  const std::string s1 = model.AddSubtitleElement(L"1", a, 0, 10);
  const std::string s2 = model.AddSubtitleElement(L"2", a, 10, 20);
  model.RemoveSubtitleElement(s1);
  EXPECT_EQ(model.GetAudioElement(a)->_subtitleIds, std::vector<std::string>{s2});
  model.ClearSubtitleElements();
  EXPECT_TRUE(model.GetAudioElement(a)->_subtitleIds.empty());
}

TEST_F(TimeAxisModelTest, AnOwnerRemovingMoreFromItsHandlerIsSafe) {
  const std::string a = Clip(0, 1000);
  const std::string s1 = model.AddSubtitleElement(L"1", a, 0, 10);
  const std::string s2 = model.AddSubtitleElement(L"2", a, 10, 20);
  const std::string s3 = model.AddSubtitleElement(L"3", a, 20, 30);
  // While the first subtitle goes, the owner removes the last one and the clip itself again.
  sink.onRemoved = [&](int kind, const std::string& id) {
    // By now the clip is out of the model, so removing it again is not reported a second time,
    // while s3 is taken out from under the removal that is still running. The outer pass then goes
    // on to s2 and skips the missing s3, which gives the order clip, s1, s3, s2.
    if (kind == kSubtitleElement && id == s1) {
      model.RemoveSubtitleElement(s3);
      model.RemoveAudioElement(a);
    }
  };
  sink.log.clear();
  model.RemoveAudioElement(a);
  EXPECT_EQ(sink.log, (std::vector<std::string>{"removed 0 " + a, "removed 2 " + s1,
                                                "removed 2 " + s3, "removed 2 " + s2}));
  EXPECT_EQ(model.Count(kSubtitleElement), 0u);
}

TEST_F(TimeAxisModelTest, UpdateReplacesTheClipAndDropsItsOldSubtitles) {
  const std::string a = Clip(1000, 2000, L"旧");
  const std::string s = model.AddSubtitleElement(L"旧字幕", a, 0, 500);
  const std::string lone = model.AddSubtitleElement(L"原声", "", 0, 500);
  sink.log.clear();
  // Nothing changes for an empty id or text, or the same text and file.
  EXPECT_TRUE(model.UpdateAudioElement(L"/tmp/b.mp3", "", "", L"新", 0, 1, 0, 1, ""));
  EXPECT_TRUE(model.UpdateAudioElement(L"/tmp/b.mp3", "", a, L"", 0, 1, 0, 1, ""));
  // This call carries new times, 0 to 1, yet they are ignored because text and file match; the
  // begin stays 1000.
  EXPECT_TRUE(model.UpdateAudioElement(L"/tmp/a.mp3", "", a, L"旧", 0, 1, 0, 1, ""));
  // Only the unknown id counts as a failure; the three calls above return true although they
  // change nothing.
  EXPECT_FALSE(model.UpdateAudioElement(L"/tmp/b.mp3", "", "Z", L"新", 0, 1, 0, 1, ""));
  EXPECT_TRUE(sink.log.empty());
  EXPECT_EQ(model.GetAudioElement(a)->_begin, 1000);

  EXPECT_TRUE(model.UpdateAudioElement(L"/tmp/b.mp3", "[1]", a, L"新", 3000, 9000, 0, 2, ""));
  auto clip = model.GetAudioElement(a);
  EXPECT_EQ(clip->_text, L"新");
  EXPECT_EQ(clip->_filePath, L"/tmp/b.mp3");
  EXPECT_EQ(clip->_begin, 3000);
  EXPECT_EQ(clip->_end, 9000);
  EXPECT_EQ(clip->_channels, 2);
  EXPECT_TRUE(clip->_hasSentences);
  EXPECT_TRUE(clip->_subtitleIds.empty());
  EXPECT_FALSE(model.GetSubtitleElement(s));
  EXPECT_TRUE(model.GetSubtitleElement(lone));
  // The old subtitle leaves before the update is reported, so a view handling "updated" no longer
  // has it.
  EXPECT_EQ(sink.log, (std::vector<std::string>{"removed 2 " + s, "updated 0 " + a}));
}

TEST_F(TimeAxisModelTest, SettersAndSubtitlesFollowingTheirClip) {
  const std::string a = Clip(1000, 2000);
  const std::string s = model.AddSubtitleElement(L"字幕", a, 100, 600);
  EXPECT_TRUE(model.SetAudioVolume(a, 35));
  EXPECT_EQ(model.GetAudioElement(a)->_volume, 35);
  EXPECT_TRUE(model.SetAudioSentences(a, ""));
  EXPECT_FALSE(model.GetAudioElement(a)->_hasSentences);
  EXPECT_TRUE(model.SetSubtitleText(s, L"新字幕"));
  EXPECT_EQ(model.GetSubtitleElement(s)->_text, L"新字幕");
  EXPECT_FALSE(model.SetAudioVolume("Z", 1));
  EXPECT_FALSE(model.SetAudioSentences("Z", "x"));
  EXPECT_FALSE(model.SetSubtitleText("Z", L"x"));
  EXPECT_FALSE(model.SetTimes(kMufflingElement, "Z", 0, 1));

  // The clip is moved first because the subtitle times are worked out from its new begin plus the
  // stored offsets: 5000 + 100 = 5100 and 5000 + 600 = 5600.
  ASSERT_TRUE(model.SetTimes(kAudioElement, a, 5000, 6000));
  EXPECT_TRUE(model.MoveLinkedSubtitles(a));
  EXPECT_EQ(model.GetSubtitleElement(s)->_begin, 5100);
  EXPECT_EQ(model.GetSubtitleElement(s)->_end, 5600);
  const std::string b = Clip(0, 10);
  // False here does not mean an unknown clip: b exists but has no subtitles to move.
  EXPECT_FALSE(model.MoveLinkedSubtitles(b));
}

TEST_F(TimeAxisModelTest, RecordsHeldByTheOwnerOutliveTheirElements) {
  const std::string a = Clip(0, 1000);
  // The held pointer keeps the record alive after the model lets go of it, so it can still be read
  // although its id no longer finds anything.
  auto held = model.GetAudioElement(a);
  model.ClearAudioElements();
  EXPECT_FALSE(model.GetAudioElement(a));
  EXPECT_EQ(held->_end, 1000);
}
