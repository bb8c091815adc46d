/*
 * Tests a job's option values against a narrow character set, then gathers the paths the job reads
 * and compares each with the output. The first problem found ends the check and comes back as the
 * text to show. The parameters are only read, and a member of an unexpected shape adds no path to
 * the list.
 */
#include "Task/FFMpegParamCheck.h"

#include "base/JsonHelper.h"

#include <filesystem>
#include <vector>

namespace {

// One body serves narrow and wide text. "1280x720" passes, "1280 720" fails at the blank, and
// bytes of non-ASCII UTF-8 lie outside the ranges, so they fail too.
template <class Char>
bool IsSafeValue(const std::basic_string<Char>& value) {
  if (value.empty() || value.size() > 64) return false;
  for (const Char ch : value) {
    const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') ||
                    (ch >= 'A' && ch <= 'Z') || ch == '_' || ch == '.' || ch == ':' || ch == '+' ||
                    ch == '-';
    if (!ok) return false;
  }
  return true;
}

// The keys whose values the option builders place into FFmpeg's arguments as they are.
constexpr const char* kOptionKeys[] = {"vcodec",   "fps",      "vbitrate", "acodec", "abitrate",
                                       "channels", "freq",     "vol",      "size",   "icodec",
                                       "beginpos", "duration", "endpos"};

// An absent or empty path is left out, so the comparison with the output sees only paths that were
// given.
void AddPath(std::vector<std::string>& paths, const Json::Value& object, const char* key) {
  const std::string path = JsonGetString(object, key, "");
  if (!path.empty()) paths.push_back(path);
}

void AddPaths(std::vector<std::string>& paths, const Json::Value& list, const char* key) {
  if (!list.isArray()) return;
  for (const Json::Value& element : list) AddPath(paths, element, key);
}

// The dubbing export names its clips and subtitles relative to its "rootdir".
void AddRootedPath(std::vector<std::string>& paths, const Json::Value& object, const char* key,
                   const std::string& root) {
  const std::string path = JsonGetString(object, key, "");
  if (path.empty()) return;
  if (path[0] == '/' || root.empty()) {
    paths.push_back(path);
  } else {
    // Root "/work" and name "a.mp3" give "/work/a.mp3"; a root that already ends in a slash gets
    // no second one.
    paths.push_back(root.back() == '/' ? root + path : root + "/" + path);
  }
}

// Every file a job reads: the one or many inputs, and the pictures, subtitles, music, fonts
// and sound clips its options name.
std::vector<std::string> InputPaths(const Json::Value& params) {
  std::vector<std::string> paths;
  AddPath(paths, params, "input");
  const std::string root = JsonGetString(params, "rootdir", "");
  // The const operator[] yields a null value for a missing key and adds nothing, so the shape
  // tests below simply fail.
  const Json::Value& input = params["input"];
  if (input.isArray()) {
    for (const Json::Value& element : input) {
      // A list may mix plain path strings with objects that hold the path under "file".
      if (element.isString()) paths.push_back(element.asString());
      AddPath(paths, element, "file");
    }
  } else if (input.isObject()) {
    const Json::Value& video = input["video"];
    AddPath(paths, video, "videopath");
    const Json::Value& clips = input["audio"];
    if (clips.isArray()) {
      for (const Json::Value& clip : clips) AddRootedPath(paths, clip, "audiopath", root);
    }
  }
  AddRootedPath(paths, params, "subtitlefile", root);
  AddPath(paths, params, "bg_music_file_path");
  AddPaths(paths, params["overlay"], "watermarkimage");
  AddPaths(paths, params["drawtext"], "fontfile");
  AddPath(paths, params["watermark"], "watermarkpath");
  return paths;
}

// Compares the files on disk and not the spelling, so a link or a "../" detour to an input is
// still recognised. An output that does not exist yet counts as different, as there is nothing to
// overwrite.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace

bool IsSafeOptionValue(const std::wstring& value) { return IsSafeValue(value); }
bool IsSafeOptionValue(const std::string& value) { return IsSafeValue(value); }

std::string CheckFFMpegParams(const Json::Value& params) {
  if (!params.isObject()) return {};
  for (const char* key : kOptionKeys) {
    const Json::Value* member = params.find(key, key + std::char_traits<char>::length(key));
    if (member == nullptr || member->isNull()) continue;
    if (!member->isString() && !member->isNumeric()) continue;
    const std::string value = JsonGetString(params, key, "");
    // IsSafeOptionValue refuses empty text, but here an empty option counts as not set and passes.
    if (!value.empty() && !IsSafeOptionValue(value)) {
      return std::string("参数 ") + key + " 的值无效!";
    }
  }
  const std::string output = JsonGetString(params, "output", "");
  if (!output.empty() && params.isObject()) {
    for (const std::string& input : InputPaths(params)) {
      if (SameFile(input, output)) return "输出文件不能与输入文件相同!";
    }
  }
  return {};
}
