/*
 * Checks the FFmpeg command line built for a dubbing export, the choice of hardware codecs and the
 * escaping of subtitle text, without running FFmpeg. Most graph checks go from project JSON
 * through Project and BuildDubbingCommand to a FilterGraph, which reads the filter text back.
 * InputIndex tells where a source enters, MapsOf which pad is written, and FilterGraph::Path the
 * filters between the two. File existence and channel counts come from Env, so the media files
 * named here need not exist.
 */
#include "media/DubbingCommand.h"

#include "base/JsonHelper.h"
#include "media/HardwareCodecs.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Any path containing "missing" does not exist, and every file reports the same channel count. The
// count is captured by value because the returned functions outlive this call.
DubbingEnv Env(int musicChannels = 2) {
  return {[](const std::wstring& path) { return path.find(L"missing") == std::wstring::npos; },
          [musicChannels](const std::wstring&) { return musicChannels; }};
}

// An empty string from ReadDubbingProject means success. A failed check here does not stop the
// test, so a bad JSON text is reported first and the checks after it may fail as a result.
DubbingProject Project(const std::string& json) {
  Json::Value params;
  EXPECT_TRUE(ParseJson(json, params)) << json;
  DubbingProject p;
  EXPECT_EQ(ReadDubbingProject(params, p), "");
  return p;
}

// Arguments are joined without quoting, so the result suits searching and comparing, not running.
std::wstring Joined(const std::vector<std::wstring>& args) {
  std::wstring line;
  for (const std::wstring& a : args) line += (line.empty() ? L"" : L" ") + a;
  return line;
}

// A -filter_complex text read back as filters joined by their pads, so that tests ask what a
// source goes through rather than how the text is spelled: another graph that does the same
// passes.
class FilterGraph {
 public:
  struct Filter {
    // Pad names are kept without their brackets, in the order written.
    std::vector<std::wstring> in, out;
    std::wstring text;  // "name=options", as written
  };

  // Semicolons separate chains and commas the filters within a chain. For
  // "[0:a]volume=0.8,apad[x]" the volume filter takes "0:a" and gives "#1", and apad takes "#1"
  // and gives "x", so an unwritten link can be followed like a written one.
  explicit FilterGraph(const std::wstring& graph) {
    int links = 0;
    for (const std::wstring& chain : Split(graph, L';')) {
      Filter* previous = nullptr;
      for (std::wstring part : Split(chain, L',')) {
        Filter f;
        while (!part.empty() && part.front() == L'[') {
          const std::size_t close = part.find(L']');
          f.in.push_back(part.substr(1, close - 1));
          part.erase(0, close + 1);
        }
        // Output pads are peeled off from the right, and each is put at the front so that they end
        // up in written order. An escaped bracket belongs to an option's value and ends the
        // peeling.
        while (!part.empty() && part.back() == L']' && !Escaped(part, part.size() - 1)) {
          const std::size_t open = part.rfind(L'[');
          f.out.insert(f.out.begin(), part.substr(open + 1, part.size() - open - 2));
          part.erase(open);
        }
        f.text = part;
        // A filter that names its own output is not linked, as its pad is taken up by name
        // elsewhere.
        if (previous != nullptr && previous->out.empty()) {
          previous->out.push_back(L"#" + std::to_wstring(++links));
          f.in.insert(f.in.begin(), previous->out.back());
        }
        filters_.push_back(f);
        // Adding to the vector may move its elements, so the pointer is used before the filter is
        // added and taken afresh afterwards.
        previous = &filters_.back();
      }
    }
  }

  // The filters from the one that takes `from` (an input pad, or a source filter's name) to
  // the one that gives `to`; empty when that way does not lead there.
  std::vector<std::wstring> Path(const std::wstring& from, const std::wstring& to) const {
    std::vector<std::wstring> path;
    const Filter* f = nullptr;
    // A name such as "aevalsrc" matches only a filter without inputs; any other start has to be an
    // input pad. The first match in the graph's order is where the walk begins.
    for (const Filter& each : filters_)
      if ((each.in.empty() && each.text.rfind(from + L"=", 0) == 0) ||
          std::find(each.in.begin(), each.in.end(), from) != each.in.end()) {
        f = &each;
        break;
      }
    // The bound ends the walk in a graph that loops: a path longer than the number of filters must
    // have passed one of them twice.
    while (f != nullptr && path.size() <= filters_.size()) {
      path.push_back(f->text);
      if (std::find(f->out.begin(), f->out.end(), to) != f->out.end()) return path;
      // The walk leaves a filter by its first output only, so a branch through a second output is
      // not followed.
      const Filter* next = nullptr;
      for (const Filter& each : filters_)
        if (!f->out.empty() &&
            std::find(each.in.begin(), each.in.end(), f->out.front()) != each.in.end())
          next = &each;
      f = next;
    }
    // A dead end gives nothing rather than the part walked so far, so a check for wanted filters
    // fails when the source never reaches the pad.
    return {};
  }

  // The filters of that name.
  std::vector<const Filter*> Named(const std::wstring& name) const {
    // The name must be the whole text or be followed by "=", so that a longer name with the same
    // beginning does not count. The pointers stay valid as long as the graph does.
    std::vector<const Filter*> found;
    for (const Filter& f : filters_)
      if (f.text == name || f.text.rfind(name + L"=", 0) == 0) found.push_back(&f);
    return found;
  }

  // The filter that gives that pad.
  const Filter* Giving(const std::wstring& pad) const {
    for (const Filter& f : filters_)
      if (std::find(f.out.begin(), f.out.end(), pad) != f.out.end()) return &f;
    // An input pad such as "0:a" is given by no filter and yields null, which is how a mix that
    // begins with an input file is noticed.
    return nullptr;
  }

 private:
  static bool Escaped(const std::wstring& text, std::size_t i) {
    return i > 0 && text[i - 1] == L'\\';
  }
  // Splits at the separator outside quotes and escapes.
  static std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    std::wstring current;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const wchar_t ch = text[i];
      // A backslash and the character after it are kept together and never split, so "a\,b" stays
      // one piece.
      if (ch == L'\\' && i + 1 < text.size()) {
        current += ch;
        current += text[++i];
        continue;
      }
      // Quotes stay in the text. Without this the commas of "between(t,2.00,3.50)" would cut one
      // volume filter into three.
      if (ch == L'\'') quoted = !quoted;
      if (ch == separator && !quoted) {
        parts.push_back(current);
        current.clear();
      } else {
        current += ch;
      }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
  }

  std::vector<Filter> filters_;
};

// What FFmpeg is told to write: the picture's and the sound's pads, brackets removed.
struct Maps {
  std::wstring video, audio;
};
// The first -map is taken for the picture and a later one for the sound, so this relies on the
// command mapping the picture first.
Maps MapsOf(const DubbingCommand& cmd) {
  Maps maps;
  for (std::size_t i = 0; i + 1 < cmd.args.size(); ++i) {
    if (cmd.args[i] != L"-map") continue;
    std::wstring pad = cmd.args[i + 1];
    // "[x]" becomes "x", to match the names FilterGraph keeps, while a plain "0:v" stays as it is.
    if (pad.front() == L'[') pad = pad.substr(1, pad.size() - 2);
    (maps.video.empty() ? maps.video : maps.audio) = pad;
  }
  return maps;
}

// The input index of that file on the command line, -1 when it is not one.
int InputIndex(const DubbingCommand& cmd, const std::wstring& file) {
  // FFmpeg numbers its inputs by the order of their -i options, so counting those gives the number
  // used in pads. Options standing before an input do not count.
  int index = -1;
  for (std::size_t i = 0; i + 1 < cmd.args.size(); ++i) {
    if (cmd.args[i] != L"-i") continue;
    ++index;
    if (cmd.args[i + 1] == file) return index;
  }
  return -1;
}

// The wanted filters appear along the path in that order, others may stand between them.
::testing::AssertionResult Along(const std::vector<std::wstring>& path,
                                 const std::vector<std::wstring>& wanted) {
  // Each search starts after the previous match, so a filter wanted twice has to be there twice.
  // The delayed music, trimmed once before the mix and once after it, depends on this.
  auto at = path.begin();
  for (const std::wstring& w : wanted) {
    at = std::find(at, path.end(), w);
    if (at == path.end())
      return ::testing::AssertionFailure()
             << "no " << ::testing::PrintToString(w) << " along " << ::testing::PrintToString(path);
    ++at;
  }
  return ::testing::AssertionSuccess();
}

bool AnyStartsWith(const std::vector<std::wstring>& path, const std::wstring& prefix) {
  return std::any_of(path.begin(), path.end(),
                     [&](const std::wstring& f) { return f.rfind(prefix, 0) == 0; });
}

}  // namespace

// Every source reaches the written sound through its own volume, delay and muting, then one
// mix that adds them as they are; the sound is filled and cut to the video's length; the
// picture is fitted, given its subtitles, then framed.
TEST(DubbingCommand, WorkedExampleGraphAndMaps) {
  // Times are in milliseconds and volumes in hundredths: 60000 becomes 60.000 seconds, the muted
  // range from 2000 to 3500 becomes 2.00 to 3.50, and volumes of 80 and 10 become 0.8 and 0.1.
  const DubbingProject p = Project(R"({"fileduration":60000,"size":"720x480",
    "subtitlefile":"sub.ass","bg_music_file_path":"/m/music.mp3","bg_music_voice":10,
    "input":{"video":{"videopath":"/v/in.mp4","haveaudio":true,"vol":80},
      "muffling":[{"begin":2000,"end":3500}],
      "audio":[{"audiopath":"/c/a.wav","begin":500,"channel":1},
               {"audiopath":"/c/b.wav","begin":800,"channel":2}]},
    "output":"/o/out.mp4"})");
  // The path passed in is the one written to, not the project's own "output"; the last check below
  // holds the command to that.
  const DubbingCommand cmd = BuildDubbingCommand(p, {}, L"/o/.out.mp4", Env());
  const FilterGraph graph(cmd.graph);
  const Maps maps = MapsOf(cmd);
  EXPECT_EQ(InputIndex(cmd, L"/v/in.mp4"), 0);
  const int music = InputIndex(cmd, L"/m/music.mp3");
  // A missing input would give -1, which names no pad, so the test stops here instead of following
  // a path from nowhere.
  ASSERT_GT(music, 0);
  // FFmpeg applies an input option to the next -i, so the loop option must stand directly before
  // the music.
  EXPECT_NE(Joined(cmd.args).find(L"-stream_loop -1 -i /m/music.mp3"), std::wstring::npos);
  // Four inputs have to carry the silence and four sources, so some sources are joined earlier, in
  // the second amix. With normalize=0 the sources keep their volumes instead of being scaled down.
  const std::wstring mix = L"amix=inputs=4:duration=longest:normalize=0";
  // Padding only lengthens and trimming only shortens, so it takes both to make the sound exactly
  // 60 seconds long.
  const std::wstring length[] = {L"apad=whole_dur=60.000", L"atrim=end=60.000"};
  EXPECT_TRUE(Along(graph.Path(L"0:a", maps.audio),
                    {L"volume=0.8", L"volume=enable='between(t,2.00,3.50)':volume=0", mix,
                     length[0], length[1]}));
  // The music loops without end, and a mix lasting as long as its longest input would then never
  // finish. It therefore needs its own trim before the mix.
  EXPECT_TRUE(Along(graph.Path(std::to_wstring(music), maps.audio),
                    {L"volume=0.1", L"atrim=end=60.000", mix, length[0], length[1]}));
  const std::wstring speech = L"dynaudnorm=f=200:g=15";
  // Each clip is evened out before its volume and place, every channel delayed alike; each
  // source plays on both sides of the stereo mix at its own level, whatever its channels.
  const std::wstring sides = L"pan=stereo|FL=FL+FC|FR=FR+FC";
  EXPECT_TRUE(Along(graph.Path(std::to_wstring(InputIndex(cmd, L"/c/a.wav")), maps.audio),
                    {speech, L"adelay=500:all=1", sides, mix}));
  EXPECT_TRUE(Along(graph.Path(std::to_wstring(InputIndex(cmd, L"/c/b.wav")), maps.audio),
                    {speech, L"adelay=800:all=1", sides, mix}));
  EXPECT_TRUE(Along(graph.Path(L"0:a", maps.audio), {sides, mix}));
  EXPECT_TRUE(Along(graph.Path(std::to_wstring(music), maps.audio), {sides, mix}));
  // A mix drops what it still holds of its first input when that input ends: every mix starts
  // with silence of the video's length, never with a source; the mix takes its channels from
  // that silence, so it has the stereo sources' two.
  ASSERT_EQ(graph.Named(L"amix").size(), 2u);
  for (const FilterGraph::Filter* mixer : graph.Named(L"amix")) {
    const FilterGraph::Filter* first = graph.Giving(mixer->in.front());
    ASSERT_NE(first, nullptr) << mixer->text << " starts with an input file";
    EXPECT_EQ(first->text, L"aevalsrc=0|0:duration=60.000") << mixer->text;
  }
  // The path is compared whole, so an extra filter on the picture fails as well as a missing one.
  EXPECT_EQ(graph.Path(L"0:v", maps.video),
            (std::vector<std::wstring>{
                L"scale=720:480:force_original_aspect_ratio=decrease:force_divisible_by=2",
                L"ass=sub.ass", L"pad=720:480:(ow-iw)/2:(oh-ih)/2", L"setsar=1"}));
  EXPECT_NE(Joined(cmd.args).find(L"-filter_complex " + cmd.graph), std::wstring::npos);
  EXPECT_EQ(cmd.args.back(), L"/o/.out.mp4");
}

// Ways name their source by its input number. The video is 0; music, watermark and clips follow in
// that order as far as the project has them. In the watermark row the music is 1, the watermark 2
// and the clip 3; with neither music nor watermark a clip is 1.
TEST(DubbingCommand, GraphCases) {
  // What one source goes through on its way to the written picture or sound.
  struct Way {
    std::wstring from;  // an input pad, or a source filter's name
    bool toPicture;
    std::vector<std::wstring> along;        // in this order, others may stand between
    std::vector<std::wstring> absent = {};  // no filter beginning so
  };
  // The defaults describe a picture that is left alone and a sound that is filtered, so a row
  // states only where it differs.
  struct Case {
    const char* name;
    std::string json;
    std::vector<Way> ways = {};
    bool pictureAsItCame = true;  // no picture filter at all
    bool soundAsItCame = false;   // the video's sound mapped as it is, no filter
  };
  // Spliced into the rows' JSON, so those using it share one video with sound and the default
  // volume.
  const std::string video = R"("video":{"videopath":"/v/in.mp4","haveaudio":true})";
  const std::wstring speech = L"dynaudnorm=f=200:g=15";
  // A known length adds silence as one more mix input: video and music make three inputs with it
  // and two without, where duration=first ends endless music with the video's sound. Music without
  // a volume setting plays at 0.1, and a delay of 3 seconds becomes 3000 ms. A clip that begins at
  // 5000 in a video of 5000 ms is already past the end. Negative watermark offsets count from the
  // right or bottom edge: x of -20 gives main_w-overlay_w-20.
  const Case cases[] = {
      {.name = "silent source without audio",
       .json = R"({"fileduration":6000,"input":{"video":{"videopath":"/v/in.mp4"}}})",
       .ways = {{.from = L"aevalsrc",
                 .toPicture = false,
                 .along = {L"aevalsrc=0:duration=6.000", L"atrim=end=6.000"}}}},
      {.name = "nothing to do and no length known",
       .json = R"({"input":{)" + video + "}}",
       .soundAsItCame = true},
      {.name = "the video's sound alone is held to the video's length",
       .json = R"({"fileduration":6000,"input":{)" + video + "}}",
       .ways = {{.from = L"0:a",
                 .toPicture = false,
                 .along = {L"apad=whole_dur=6.000", L"atrim=end=6.000"},
                 .absent = {L"amix", L"volume"}}}},
      {.name = "three muted ranges",
       .json =
           R"({"input":{)" + video +
           R"(,"muffling":[{"begin":0,"end":1000},{"begin":2000,"end":2500},{"begin":4000,"end":4010}]}})",
       .ways = {{.from = L"0:a",
                 .toPicture = false,
                 .along = {L"volume=enable='between(t,0.00,1.00)+between(t,2.00,2.50)+"
                           L"between(t,4.00,4.01)':volume=0"}}}},
      {.name = "a range ending before it begins mutes nothing",
       .json = R"({"input":{)" + video + R"(,"muffling":[{"begin":3000,"end":1000}]}})",
       .soundAsItCame = true},
      {.name = "delayed stereo music, delay given as text",
       .json =
           R"({"fileduration":10000,"bg_music_file_path":"/m.mp3","bgm_play_delay":"3","input":{)" +
           video + "}}",
       .ways = {{.from = L"1",
                 .toPicture = false,
                 .along = {L"volume=0.1", L"adelay=3000:all=1", L"atrim=end=10.000",
                           L"amix=inputs=3:duration=longest:normalize=0", L"atrim=end=10.000"}},
                {.from = L"0:a",
                 .toPicture = false,
                 .along = {L"amix=inputs=3:duration=longest:normalize=0", L"apad=whole_dur=10.000",
                           L"atrim=end=10.000"}}}},
      {.name = "looped music without a known length ends with the video's sound",
       .json = R"({"bg_music_file_path":"/m.mp3","input":{)" + video + "}}",
       .ways = {{.from = L"1",
                 .toPicture = false,
                 .along = {L"volume=0.1", L"amix=inputs=2:duration=first:normalize=0"},
                 .absent = {L"atrim"}},
                {.from = L"0:a",
                 .toPicture = false,
                 .along = {L"amix=inputs=2:duration=first:normalize=0"}}}},
      {.name = "missing music is skipped",
       .json = R"({"bg_music_file_path":"/missing.mp3","input":{)" + video + "}}",
       .soundAsItCame = true},
      {.name = "clip without a channel count delays every channel",
       .json = R"({"fileduration":10000,"input":{)" + video +
               R"(,"audio":[{"audiopath":"/c.wav","begin":1200,"channel":0,"vol":50}]}})",
       .ways = {{.from = L"1",
                 .toPicture = false,
                 .along = {speech, L"volume=0.5", L"adelay=1200:all=1",
                           L"amix=inputs=3:duration=longest:normalize=0", L"atrim=end=10.000"}}}},
      {.name = "volumes keep the setting's own precision: 4 is not silence, 25 not 30",
       .json =
           R"({"fileduration":10000,"bg_music_file_path":"/m.mp3","bg_music_voice":25,"input":{)"
           R"("video":{"videopath":"/v/in.mp4","haveaudio":true,"vol":4},)"
           R"("audio":[{"audiopath":"/c.wav","begin":0,"channel":1,"vol":155}]}})",
       .ways = {{.from = L"0:a", .toPicture = false, .along = {L"volume=0.04"}},
                {.from = L"1", .toPicture = false, .along = {L"volume=0.25"}},
                {.from = L"2",
                 .toPicture = false,
                 .along = {speech, L"volume=1.55", L"adelay=0:all=1"}}}},
      {.name = "clip past the end is left out",
       .json = R"({"fileduration":5000,"input":{)" + video +
               R"(,"audio":[{"audiopath":"/late.wav","begin":5000}]}})",
       .ways = {{.from = L"0:a",
                 .toPicture = false,
                 .along = {L"atrim=end=5.000"},
                 .absent = {L"amix"}}}},
      {.name = "watermark after the music, clips after it",
       .json = R"({"bg_music_file_path":"/m.mp3","addwatermark":true,
          "watermark":{"watermarkpath":"/w.png","x":-20,"y":10},"input":{)" +
               video + R"(,"audio":[{"audiopath":"/c.wav","begin":0}]}})",
       .ways = {{.from = L"1",
                 .toPicture = false,
                 .along = {L"volume=0.1", L"amix=inputs=3:duration=first:normalize=0"}},
                {.from = L"3",
                 .toPicture = false,
                 .along = {speech, L"adelay=0:all=1", L"amix=inputs=3:duration=first:normalize=0"}},
                {.from = L"2", .toPicture = true, .along = {L"overlay=x=main_w-overlay_w-20:y=10"}},
                {.from = L"0:v",
                 .toPicture = true,
                 .along = {L"overlay=x=main_w-overlay_w-20:y=10"}}},
       .pictureAsItCame = false},
      {.name = "size, subtitles and watermark",
       .json = R"({"size":"1280x720","subtitlefile":"s.ass","addwatermark":true,
          "watermark":{"watermarkpath":"/w.png","x":5,"y":-7},"input":{)" +
               video + "}}",
       .ways =
           {{.from = L"0:v",
             .toPicture = true,
             .along = {L"scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2",
                       L"ass=s.ass", L"pad=1280:720:(ow-iw)/2:(oh-ih)/2", L"setsar=1",
                       L"overlay=x=5:y=main_h-overlay_h-7"}},
            {.from = L"1", .toPicture = true, .along = {L"overlay=x=5:y=main_h-overlay_h-7"}}},
       .pictureAsItCame = false,
       .soundAsItCame = true},
      {.name = "a size without x adds no empty chain",
       .json = R"({"size":"720","input":{)" + video + "}}",
       .soundAsItCame = true},
      {.name = "subtitle path with graph characters stays one value",
       .json = R"({"rootdir":"/tmp/a,b;c","subtitlefile":"x'y:z[1].ass","input":{)" + video + "}}",
       .ways = {{.from = L"0:v",
                 .toPicture = true,
                 .along = {L"ass=/tmp/a\\,b\\;c/x\\\\\\'y\\\\:z\\[1\\].ass"}}},
       .pictureAsItCame = false,
       .soundAsItCame = true},
      {.name = "downloaded fonts for this run only",
       .json = R"({"subtitlefile":"/t/s.ass","fontsdir":"/store/Font:x/","input":{)" + video + "}}",
       .ways = {{.from = L"0:v",
                 .toPicture = true,
                 .along = {L"ass=/t/s.ass:fontsdir=/store/Font\\\\:x/"}}},
       .pictureAsItCame = false,
       .soundAsItCame = true},
      {.name = "a relative fonts folder is ignored",
       .json = R"({"subtitlefile":"/t/s.ass","fontsdir":"Font","input":{)" + video + "}}",
       .ways = {{.from = L"0:v", .toPicture = true, .along = {L"ass=/t/s.ass"}}},
       .pictureAsItCame = false,
       .soundAsItCame = true},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure below, including those inside Project.
    SCOPED_TRACE(c.name);
    const DubbingCommand cmd = BuildDubbingCommand(Project(c.json), {}, L"/o.mp4", Env());
    const FilterGraph graph(cmd.graph);
    const Maps maps = MapsOf(cmd);
    if (c.pictureAsItCame) {
      EXPECT_EQ(maps.video, L"0:v");
    }
    if (c.soundAsItCame) {
      EXPECT_EQ(maps.audio, L"0:a");
    }
    // The maps alone would not show a chain that nothing uses, so the graph text itself has to be
    // empty.
    if (c.pictureAsItCame && c.soundAsItCame) {
      EXPECT_EQ(cmd.graph, L"");
    }
    // Each way is followed by itself, so a row can check one source without spelling out the rest
    // of the graph.
    for (const Way& way : c.ways) {
      const std::vector<std::wstring> path =
          graph.Path(way.from, way.toPicture ? maps.video : maps.audio);
      EXPECT_TRUE(Along(path, way.along)) << "from " << way.from << " in " << cmd.graph;
      // A path that leads nowhere is empty and would pass this check. It counts only together with
      // the one above, for which each way lists at least one wanted filter.
      for (const std::wstring& absent : way.absent)
        EXPECT_FALSE(AnyStartsWith(path, absent)) << absent << " along the way from " << way.from;
    }
    EXPECT_EQ(cmd.args.back(), L"/o.mp4");
  }
}

// A relative clip name is put behind the root folder, while the video's absolute path needs none.
TEST(DubbingCommand, RelativeClipsAreInsideTheRootFolder) {
  const DubbingProject p = Project(
      R"({"rootdir":"/store/Temp/","input":{"video":{"videopath":"/v.mp4","haveaudio":true},
          "audio":[{"audiopath":"abc.mp3","begin":0}]}})");
  const DubbingCommand cmd = BuildDubbingCommand(p, {}, L"/o.mp4", Env());
  EXPECT_NE(std::find(cmd.args.begin(), cmd.args.end(), L"/store/Temp/abc.mp3"), cmd.args.end());
}

TEST(DubbingCommand, HardwareCodecsAroundTheInputAndBeforeTheOutput) {
  const DubbingProject p = Project(
      R"({"input":{"video":{"videopath":"/v.mp4","haveaudio":true,"videoformat":"AVC",
          "vbitrate":"1185185"}}})");
  // The format comes from the project as read, so this also covers the way from "videoformat" to
  // the codec choice.
  const DubbingCodecs codecs = ChooseHardwareCodecs(p.videoFormat, {kVendorIntel});
  const DubbingCommand cmd = BuildDubbingCommand(p, codecs, L"/o.mp4", Env());
  // FFmpeg reads -c:v before an input as the decoder and after it as the encoder, so the same name
  // has to appear in both places. With nothing to filter, both streams are mapped as they are. The
  // bit rate is passed on as written.
  EXPECT_EQ(Joined(cmd.args),
            L"-y -c:v h264_qsv -i /v.mp4 -map 0:v -map 0:a -c:v h264_qsv -b:v 1185185 /o.mp4");
}

TEST(DubbingCommand, ReadRefusesWhatTheExportCannotStartWithout) {
  // An "input" of the wrong kind is refused like one without a video. An empty video object is
  // accepted at this stage.
  const struct {
    const char* json;
    const char* failure;
  } cases[] = {{"{}", "缺少输入参数!"},
               {R"({"input":{}})", "缺少输入视频参数!"},
               {R"({"input":[]})", "缺少输入视频参数!"},
               {R"({"input":{"video":{}}})", ""}};
  for (const auto& c : cases) {
    Json::Value params;
    ASSERT_TRUE(ParseJson(c.json, params));
    DubbingProject p;
    EXPECT_EQ(ReadDubbingProject(params, p), c.failure) << c.json;
  }
}

TEST(HardwareCodecs, ChoiceByVendorAndFormat) {
  const struct {
    std::string format;
    std::vector<unsigned> vendors;
    std::wstring decoder;
    std::wstring encoder;
  } cases[] = {
      {"AVC", {kVendorNvidia}, L"h264_cuvid", L"h264_nvenc"},
      {"HEVC", {kVendorIntel}, L"hevc_qsv", L"hevc_qsv"},
      // NVIDIA wins whatever the order of the adapters.
      {"AVC", {kVendorIntel, kVendorNvidia}, L"h264_cuvid", L"h264_nvenc"},
      {"MPEG-4 Visual", {kVendorNvidia}, L"", L"h264_nvenc"},
      {"vp9", {kVendorIntel}, L"", L"h264_qsv"},
      {"AVC", {0x1002}, L"", L""},
      {"AVC", {}, L"", L""},
  };
  for (const auto& c : cases) {
    const DubbingCodecs codecs = ChooseHardwareCodecs(c.format, c.vendors);
    EXPECT_EQ(codecs.decoder, c.decoder) << c.format;
    EXPECT_EQ(codecs.encoder, c.encoder) << c.format;
  }
}

TEST(HardwareCodecs, VendorsFromTheDrmDevicesAndTheSetting) {
  testing_support::TempFolder drm;
  // The cards are written in reverse, yet card0's vendor is expected first, so the result must not
  // depend on the order of creation. The connector folder and the render node also hold vendor
  // files, and neither may add an entry.
  drm.Write("card1/device/vendor", "0x8086\n");
  drm.Write("card0/device/vendor", "0x10de\n");
  drm.Write("card0-HDMI-A-1/device/vendor", "0x1234\n");
  drm.Write("renderD128/device/vendor", "0x1002\n");
  EXPECT_EQ(ProbeGpuVendors(drm.str()), (std::vector<unsigned>{kVendorNvidia, kVendorIntel}));
  EXPECT_TRUE(ProbeGpuVendors(drm.str() + "/none").empty());

  // With no file to read, the second argument decides: on for "qvdx", off for "other". A setting
  // in the file then overrides it either way.
  EXPECT_TRUE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "qvdx"));
  EXPECT_FALSE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "other"));
  drm.Write("config.ini", "[Param]\nhwaccel=0\n");
  EXPECT_FALSE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "qvdx"));
  drm.Write("config.ini", "[Param]\nhwaccel=1\n");
  EXPECT_TRUE(IsHardwareCodingEnabled(drm.Wide("config.ini"), "other"));
}

TEST(DubbingCommand, AssTextShowsAsTyped) {
  const struct {
    std::wstring in;
    std::wstring out;
  } cases[] = {{L"plain 中文", L"plain 中文"},
               {L"{\\b1}bold{\\b0}", L"\\{\\\u2060b1\\}bold\\{\\\u2060b0\\}"},
               {L"C:\\new", L"C:\\\u2060new"},
               {L"a\r\nb\nc", L"a\\Nb\\Nc"}};
  for (const auto& c : cases) EXPECT_EQ(EscapeAssText(c.in), c.out);
}
