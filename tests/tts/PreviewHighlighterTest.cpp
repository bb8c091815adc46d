#include "tts/PreviewHighlighter.h"

#include <gtest/gtest.h>

namespace {

std::string Sentences(std::initializer_list<std::tuple<int, int, const char*>> items) {
  std::string json = "[";
  for (const auto& [begin, end, text] : items) {
    if (json.size() > 1) json += ",";
    json += "{\"begin_time\":" + std::to_string(begin) + ",\"end_time\":" + std::to_string(end) +
            ",\"text\":\"" + text + "\"}";
  }
  return json + "]";
}

// The blue stretch of a view text: what stands after the highlight colour up to its closer.
std::wstring Blue(const std::wstring& view) {
  const std::size_t at = view.find(L"{c 007aff}");
  if (at == std::wstring::npos) return L"<none>";
  const std::size_t from = at + 10;
  return view.substr(from, view.find(L"{/c}", from) - from);
}

TEST(PreviewHighlighter, FollowsTheSentenceBeingSpokenAndNoneInTheGaps) {
  PreviewHighlighter h;
  h.Reset(L"今天天气好。我们去公园。",
          Sentences({{200, 1000, "今天天气好。"}, {1500, 2600, "我们去公园。"}}));
  std::wstring view = h.Start();
  // Position 0 lies before the first sentence: nothing is highlighted, and nothing drifts.
  EXPECT_EQ(view, L"{f 1}{c #5f5f5f}今天天气好。我们去公园。{/c}{/f}");
  struct Step {
    int position;
    bool changes;
    const wchar_t* blue;
  };
  const Step steps[] = {
      {100, false, L"<none>"},        {200, true, L"今天天气好。"},  {600, false, L"今天天气好。"},
      {1200, true, L"<none>"},        {1500, true, L"我们去公园。"}, {2600, false, L"我们去公园。"},
      {9000, false, L"我们去公园。"},  // past the end keeps the last sentence
      {300, true, L"今天天气好。"},    // a jump back finds the first again
  };
  for (const Step& s : steps) {
    const bool changed = h.Update(s.position, view);
    EXPECT_EQ(changed, s.changes) << s.position;
    EXPECT_EQ(Blue(view), s.blue) << s.position;
  }
  h.Update(2000, view);
  EXPECT_EQ(view, L"{f 1}{c #5f5f5f}今天天气好。{/c}{c 007aff}我们去公园。{/c}{/f}");
  h.Update(500, view);
  EXPECT_EQ(view, L"{f 1}{c 007aff}今天天气好。{/c}{c 5f5f5f}我们去公园。{/c}{/f}");
}

TEST(PreviewHighlighter, RepeatedSentencesAreToldApartAndLineFeedsStayInTheRange) {
  PreviewHighlighter h;
  h.Reset(L"好的。\n好的。\n再见。",
          Sentences({{0, 100, "好的。"}, {200, 300, "好的。"}, {400, 500, "再见。"}}));
  std::size_t start = 0;
  std::size_t end = 0;
  ASSERT_TRUE(h.SentenceRange(0, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(std::size_t{0}, std::size_t{3}));
  ASSERT_TRUE(h.SentenceRange(1, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(std::size_t{4}, std::size_t{7}));
  ASSERT_TRUE(h.SentenceRange(2, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(std::size_t{8}, std::size_t{11}));

  // A sentence across a line feed: the service's text has none, the range covers it.
  h.Reset(L"第一\n行。下", Sentences({{0, 100, "第一行。"}, {100, 200, "下"}}));
  ASSERT_TRUE(h.SentenceRange(0, start, end));
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(std::size_t{0}, std::size_t{5}));
}

TEST(PreviewHighlighter, AMissingSentenceDoesNotHideTheOnesAfterIt) {
  PreviewHighlighter h;
  h.Reset(L"甲。乙。丙。", Sentences({{0, 100, "甲。"}, {100, 200, "不存在"}, {200, 300, "丙。"}}));
  std::wstring view;
  h.Update(150, view);
  EXPECT_EQ(view, L"{f 1}{c #5f5f5f}甲。乙。丙。{/c}{/f}");
  h.Update(250, view);
  EXPECT_EQ(Blue(view), L"丙。");
}

TEST(PreviewHighlighter, WithoutSentencesTheWholeTextIsBlueAndUserBracesStayText) {
  PreviewHighlighter h;
  for (const char* json : {"", "not json", "{}", "[]"}) {
    h.Reset(L"a{n}b{c #ff0000}", json);
    EXPECT_FALSE(h.HasSentences()) << json;
    EXPECT_EQ(h.Start(), L"{f 1}{c #007aff}a{{n}b{{c #ff0000}{/c}{/f}") << json;
    std::wstring view;
    EXPECT_FALSE(h.Update(5000, view));
  }
  // Elements that are not objects read as empty sentences and are never found.
  h.Reset(L"x{y}", R"([1, {"text":"{y}","begin_time":5,"end_time":9}])");
  std::wstring view;
  h.Update(6, view);
  EXPECT_EQ(view, L"{f 1}{c #5f5f5f}x{/c}{c 007aff}{{y}{/c}{/f}");
}

}  // namespace
