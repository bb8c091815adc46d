#include "media/DubbingCommand.h"

#include "base/JsonHelper.h"
#include "media/FFmpegArgs.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cwchar>
#include <utility>

namespace {

// Evens out the speech's loudness over a few seconds.
constexpr wchar_t kSpeechNormaliser[] = L"dynaudnorm=f=200:g=15";
// Holds peaks under full scale without lifting anything quieter, with its look-ahead delay
// taken back out.
constexpr wchar_t kPeakLimiter[] = L"alimiter=limit=0.95:level=0:latency=1";

std::wstring WideParam(const std::string& utf8) { return platform::Utf8ToWideString(utf8); }

std::wstring Format(const wchar_t* format, double value) {
  wchar_t text[64];
  std::swprintf(text, 64, format, value);
  return text;
}

// A volume setting (percent) as the filter's factor, to the setting's own precision: tenths
// silenced a setting under 5 and moved 25 to 0.3, away from what the preview plays.
std::wstring VolumeFilter(int percent) { return Format(L"volume=%g", percent / 100.0); }

// Every channel alike, however many the source has: a count that missed one (a stereo clip
// reported as mono) would leave that channel undelayed, heard before its place.
std::wstring Delays(int64_t ms) { return std::to_wstring(ms) + L":all=1"; }

void AppendChain(std::wstring& graph, const std::wstring& chain) {
  if (!graph.empty()) graph += L';';
  graph += chain;
}

const Json::Value& FoundMember(const Json::Value& object, const char* key) {
  if (!object.isObject()) return Json::Value::nullSingleton();
  const Json::Value* member = object.find(key, key + std::char_traits<char>::length(key));
  return member != nullptr ? *member : Json::Value::nullSingleton();
}

}  // namespace

std::string ReadDubbingProject(const Json::Value& params, DubbingProject& p) {
  p = DubbingProject{};
  p.fileDuration = JsonGetInt64(params, "fileduration", 0);
  const Json::Value& input = FoundMember(params, "input");
  if (input.isNull()) return "缺少输入参数!";
  const Json::Value& video = FoundMember(input, "video");
  if (video.isNull()) return "缺少输入视频参数!";
  p.haveAudio = JsonGetBool("haveaudio", video, false);
  p.videoPath = WideParam(JsonGetString(video, "videopath", ""));
  p.videoVolume = JsonGetInt(video, "vol", 100);
  p.videoFormat = JsonGetString(video, "videoformat", "");
  p.videoBitrate = WideParam(JsonGetString(video, "vbitrate", ""));
  const Json::Value& muffling = FoundMember(input, "muffling");
  if (muffling.isArray()) {
    for (const Json::Value& range : muffling) {
      p.muffling.push_back({JsonGetInt64(range, "begin", 0), JsonGetInt64(range, "end", 0)});
    }
  }
  const Json::Value& audio = FoundMember(input, "audio");
  if (audio.isArray()) {
    for (const Json::Value& clip : audio) {
      p.clips.push_back({WideParam(JsonGetString(clip, "audiopath", "")),
                         static_cast<int32_t>(JsonGetInt64(clip, "begin", 0)),
                         JsonGetInt(clip, "channel", 1), JsonGetInt(clip, "vol", 100)});
    }
  }
  p.output = WideParam(JsonGetString(params, "output", ""));
  p.rootDir = WideParam(JsonGetString(params, "rootdir", ""));
  p.subtitleFile = WideParam(JsonGetString(params, "subtitlefile", ""));
  p.fontsDir = WideParam(JsonGetString(params, "fontsdir", ""));
  p.size = WideParam(JsonGetString(params, "size", ""));
  p.musicPath = WideParam(JsonGetString(params, "bg_music_file_path", ""));
  p.musicVolume = JsonGetInt(params, "bg_music_voice", 10);
  // The editor sends the delay as typed text; the integer getter reads its leading digits.
  p.musicDelay = JsonGetInt(params, "bgm_play_delay", 0);
  p.addWatermark = JsonGetBool("addwatermark", params, false);
  const Json::Value& watermark = FoundMember(params, "watermark");
  if (watermark.isObject()) {
    p.hasWatermark = true;
    p.watermarkPath = WideParam(JsonGetString(watermark, "watermarkpath", ""));
    p.watermarkX = static_cast<int>(JsonGetInt64(watermark, "x", 0));
    p.watermarkY = static_cast<int>(JsonGetInt64(watermark, "y", 0));
  }
  return {};
}

std::wstring ResolveDubbingPath(const DubbingProject& project, const std::wstring& path) {
  if (path.empty() || path[0] == L'/' || project.rootDir.empty()) return FFmpegPathArg(path);
  std::wstring root = project.rootDir;
  if (root.back() != L'/') root += L'/';
  return FFmpegPathArg(root + path);
}

namespace {

// Where each source comes in on FFmpeg's command line.
struct DubbingInputs {
  int music = -1;
  int watermark = -1;
  std::vector<std::pair<int, const DubbingClip*>> clips;
};

DubbingInputs AddInputs(const DubbingProject& p, const DubbingCodecs& codecs, const DubbingEnv& env,
                        DubbingCommand& cmd) {
  DubbingInputs in;
  std::vector<std::wstring>& args = cmd.args;
  if (!codecs.decoder.empty()) args.insert(args.end(), {L"-c:v", codecs.decoder});
  args.insert(args.end(), {L"-i", FFmpegPathArg(p.videoPath)});
  int next = 1;
  if (!p.musicPath.empty() && env.fileExists(p.musicPath)) {
    args.insert(args.end(), {L"-stream_loop", L"-1", L"-i", FFmpegPathArg(p.musicPath)});
    in.music = next++;
  }
  if (p.hasWatermark && !p.watermarkPath.empty() && env.fileExists(p.watermarkPath)) {
    args.insert(args.end(), {L"-i", FFmpegPathArg(p.watermarkPath)});
    in.watermark = next++;
  }
  for (const DubbingClip& clip : p.clips) {
    // A clip that starts after the video's end would only be cut away by the mix.
    if (p.fileDuration > 0 && clip.begin >= p.fileDuration) {
      cmd.skipped.push_back(L"clip past the video's end: " + clip.path);
      continue;
    }
    args.insert(args.end(), {L"-i", ResolveDubbingPath(p, clip.path)});
    in.clips.emplace_back(next++, &clip);
  }
  return in;
}

// Silence of the video's length in the mix's channels.
std::wstring Silence(const std::wstring& length, int channels) {
  std::wstring text = L"aevalsrc=0";
  for (int i = 1; i < channels; ++i) text += L"|0";
  return text + L":duration=" + length;
}

// Every source of a stereo mix is heard as the preview plays it: a mono source whole on both
// sides (the mix's own conversion would spread it at -3 dB a side), a stereo one as it is.
// Named channels make one filter right for either, so a source's level does not hang on the
// channel count its media information gives matching what FFmpeg decodes.
std::wstring Upmix(int mixChannels) {
  return mixChannels == 2 ? L"pan=stereo|FL=FL+FC|FR=FR+FC" : L"";
}

// The video's own sound at its volume, silent in the muted ranges; a silent track where the
// video has none.
std::wstring SourceSound(const DubbingProject& p, const std::wstring& length,
                         const std::wstring& upmix, int channels, DubbingCommand& cmd) {
  std::vector<const DubbingRange*> ranges;
  for (const DubbingRange& range : p.muffling) {
    if (range.begin <= range.end) {
      ranges.push_back(&range);
    } else {
      cmd.skipped.push_back(L"muted range ending before it begins");
    }
  }
  if (!p.haveAudio) {
    AppendChain(cmd.graph, Silence(length, channels) + L"[src]");
    return L"[src]";
  }
  std::wstring filters = upmix;
  if (p.videoVolume != 100) {
    if (!filters.empty()) filters += L',';
    filters += VolumeFilter(p.videoVolume);
  }
  if (!ranges.empty()) {
    if (!filters.empty()) filters += L',';
    filters += L"volume=enable='";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
      if (i > 0) filters += L'+';
      filters += Format(L"between(t,%.2f,", ranges[i]->begin / 1000.0) +
                 Format(L"%.2f)", ranges[i]->end / 1000.0);
    }
    filters += L"':volume=0";
  }
  if (filters.empty()) return L"[0:a]";
  AppendChain(cmd.graph, L"[0:a]" + filters + L"[src]");
  return L"[src]";
}

// A silent track of the video's length, to stand first in a mix. FFmpeg's mix forgets what it
// still holds of its first input once that input ends: a source first in the mix lost its
// last seconds (all of it in a short video, whose sound is read before the other inputs'),
// and a first clip its end. Silence loses nothing.
// The mix takes its channels from this first input, so the silence has the widest source's:
// a mono one had a stereo video exported in mono.
std::wstring AddSilentTrack(const std::wstring& length, int channels, const std::wstring& label,
                            DubbingCommand& cmd) {
  AppendChain(cmd.graph, Silence(length, channels) + label);
  return label;
}

// The spoken clips, each evened out, then given its volume and its place, and summed; empty
// when none. Evening a clip out after its volume gave a quiet clip its loudness back.
// `span` is the silent first input for a mix of several, empty when the length is not known.
std::wstring AddSpeechMix(const DubbingInputs& in, const std::wstring& span, int channels,
                          DubbingCommand& cmd) {
  std::vector<std::wstring> chains;
  for (const auto& [index, clip] : in.clips) {
    std::wstring chain = L"[" + std::to_wstring(index) + L"]" + kSpeechNormaliser;
    if (clip->volume != 100) chain += L"," + VolumeFilter(clip->volume);
    chain += L",adelay=" + Delays(clip->begin);
    const std::wstring upmix = Upmix(channels);
    if (!upmix.empty()) chain += L"," + upmix;
    chains.push_back(chain);
  }
  if (chains.empty()) return {};
  if (chains.size() == 1) {
    AppendChain(cmd.graph, chains.front() + L"[speech]");
    return L"[speech]";
  }
  std::wstring inputs = span;
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const std::wstring label = L"[a" + std::to_wstring(i + 1) + L"]";
    AppendChain(cmd.graph, chains[i] + label);
    inputs += label;
  }
  const std::size_t count = chains.size() + (span.empty() ? 0 : 1);
  AppendChain(cmd.graph, inputs + L"amix=inputs=" + std::to_wstring(count) +
                             L":duration=longest:normalize=0[speech]");
  return L"[speech]";
}

// The mix's channel count: the widest source's, so a stereo source keeps its two sides.
int MixChannels(const DubbingInputs& in, int videoChannels, int musicChannels) {
  int channels = std::max({1, videoChannels, musicChannels});
  for (const auto& [index, clip] : in.clips) channels = std::max(channels, clip->channels);
  return channels;
}

// The export's sound: the sources added as they are, so the video's sound and the music keep
// their chosen levels in the pauses as under the speech (only the speech is evened out, and
// only peaks the sum would clip are held down). It lasts exactly as long as the video: every
// source is finite, the mix waits for the last of them, and the sum is then filled with
// silence or cut at the video's end. A mix that ended with its first input dropped what it
// still held of that input when the input ended first (seconds, with delayed sources).
std::wstring AudioMix(const DubbingProject& p, const DubbingInputs& in, const DubbingEnv& env,
                      DubbingCommand& cmd) {
  const bool knownLength = p.fileDuration > 0;
  const std::wstring length = Format(L"%.3f", static_cast<double>(p.fileDuration) / 1000.0);
  const int videoChannels = p.haveAudio ? env.audioChannels(p.videoPath) : 0;
  const int musicChannels = in.music >= 0 ? env.audioChannels(p.musicPath) : 0;
  const int channels = MixChannels(in, videoChannels, musicChannels);
  // Alone, the video's sound goes out in its own channels.
  const bool mixed = in.music >= 0 || !in.clips.empty();
  const std::wstring source = SourceSound(p, length, mixed ? Upmix(channels) : L"", channels, cmd);

  std::wstring music;
  if (in.music >= 0) {
    std::wstring chain = L"[" + std::to_wstring(in.music) + L"]" + VolumeFilter(p.musicVolume);
    if (p.musicDelay > 0) chain += L",adelay=" + Delays(int64_t{p.musicDelay} * 1000);
    const std::wstring upmix = Upmix(channels);
    if (!upmix.empty()) chain += L"," + upmix;
    // The music loops without end: it stops at the video's end, or with the video's sound
    // when the length is not known.
    if (knownLength) chain += L",atrim=end=" + length;
    AppendChain(cmd.graph, chain + L"[bg]");
    music = L"[bg]";
  }
  const std::wstring speech = AddSpeechMix(
      in,
      knownLength && in.clips.size() > 1 ? AddSilentTrack(length, channels, L"[speechspan]", cmd)
                                         : L"",
      channels, cmd);

  std::wstring chain = source;
  if (!music.empty() || !speech.empty()) {
    // The silent track of a video without sound is such a span already.
    const bool span = knownLength && p.haveAudio;
    if (span) chain = AddSilentTrack(length, channels, L"[span]", cmd) + source;
    const int inputs = 1 + (span ? 1 : 0) + (music.empty() ? 0 : 1) + (speech.empty() ? 0 : 1);
    chain += music + speech + L"amix=inputs=" + std::to_wstring(inputs) +
             (knownLength ? L":duration=longest" : L":duration=first") + L":normalize=0," +
             kPeakLimiter;
  }
  if (knownLength) {
    if (chain.back() != L']') chain += L',';
    chain += L"apad=whole_dur=" + length + L",atrim=end=" + length;
  }
  if (chain == source) return source == L"[0:a]" ? L"0:a" : source;
  AppendChain(cmd.graph, chain + L"[mixout]");
  return L"[mixout]";
}

// The picture: fitted into the chosen frame with its shape kept, the rest filled with black,
// square pixels; the subtitles drawn on the fitted picture, before the filling, so they stand
// where the preview shows them and their glyphs keep their shape too; then the watermark.
// Empty when the picture goes out as it came in.
std::wstring PictureChain(const DubbingProject& p, const DubbingInputs& in, DubbingCommand& cmd) {
  std::vector<std::wstring> parts;
  std::wstring frame;
  const std::size_t x = p.size.find(L'x');
  if (x != std::wstring::npos) {
    const int w = static_cast<int>(std::wcstol(p.size.c_str(), nullptr, 10));
    const int h = static_cast<int>(std::wcstol(p.size.c_str() + x + 1, nullptr, 10));
    if (w > 0 && h > 0) {
      const std::wstring size = std::to_wstring(w) + L":" + std::to_wstring(h);
      parts.push_back(L"scale=" + size +
                      L":force_original_aspect_ratio=decrease:force_divisible_by=2");
      frame = L"pad=" + size + L":(ow-iw)/2:(oh-ih)/2,setsar=1";
    }
  }
  if (!p.subtitleFile.empty()) {
    // The name reaches libass through the graph's own syntax: escaped, it stays one value.
    std::wstring subtitle = p.subtitleFile;
    if (subtitle[0] != L'/' && !p.rootDir.empty()) subtitle = ResolveDubbingPath(p, subtitle);
    std::wstring filter = L"ass=" + EscapeFilterValue(subtitle);
    // Downloaded subtitle fonts reach libass of this run only, never the user's font set.
    if (!p.fontsDir.empty() && p.fontsDir[0] == L'/')
      filter += L":fontsdir=" + EscapeFilterValue(p.fontsDir);
    parts.push_back(filter);
  }
  if (!frame.empty()) parts.push_back(frame);
  const bool overlay = p.addWatermark && in.watermark >= 0;
  if (parts.empty() && !overlay) return {};
  std::wstring chain = L"[0:v]";
  for (std::size_t i = 0; i < parts.size(); ++i) chain += (i > 0 ? L"," : L"") + parts[i];
  if (overlay) {
    if (!parts.empty()) chain += L"[temp],[temp]";
    chain += L"[" + std::to_wstring(in.watermark) + L"]overlay=";
    chain += p.watermarkX >= 0 ? L"x=" + std::to_wstring(p.watermarkX)
                               : L"x=main_w-overlay_w-" + std::to_wstring(-p.watermarkX);
    chain += L":";
    chain += p.watermarkY >= 0 ? L"y=" + std::to_wstring(p.watermarkY)
                               : L"y=main_h-overlay_h-" + std::to_wstring(-p.watermarkY);
  }
  AppendChain(cmd.graph, chain + L"[videoout]");
  return L"[videoout]";
}

}  // namespace

DubbingCommand BuildDubbingCommand(const DubbingProject& p, const DubbingCodecs& codecs,
                                   const std::wstring& outputArg, const DubbingEnv& env) {
  DubbingCommand cmd;
  cmd.args.push_back(L"-y");
  const DubbingInputs inputs = AddInputs(p, codecs, env, cmd);
  const std::wstring audioOut = AudioMix(p, inputs, env, cmd);
  const std::wstring videoOut = PictureChain(p, inputs, cmd);
  std::vector<std::wstring>& args = cmd.args;
  if (!cmd.graph.empty()) args.insert(args.end(), {L"-filter_complex", cmd.graph});
  args.insert(args.end(), {L"-map", videoOut.empty() ? L"0:v" : videoOut, L"-map", audioOut});
  if (!codecs.encoder.empty()) {
    args.insert(args.end(), {L"-c:v", codecs.encoder});
    if (!p.videoBitrate.empty()) args.insert(args.end(), {L"-b:v", p.videoBitrate});
  }
  args.push_back(outputArg);
  return cmd;
}

std::wstring EscapeAssText(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t ch = text[i];
    if (ch == L'{' || ch == L'}') {
      out += L'\\';
      out += ch;
    } else if (ch == L'\\') {
      // libass has no escape for the backslash itself; a word joiner after it keeps it from
      // pairing with the next character and shows nothing.
      out += L"\\\u2060";
    } else if (ch == L'\r') {
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      out += L"\\N";
    } else if (ch == L'\n') {
      out += L"\\N";
    } else {
      out += ch;
    }
  }
  return out;
}
