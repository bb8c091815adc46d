#pragma once

#include "MediaJobSupport.h"
#include "Task/FFMpegFuncTask.h"
#include "base/JsonHelper.h"
#include "imaging/CxImage.h"
#include "media/MediaInfoWork.h"
#include "mediafile/TestMedia.h"
#include "platform/ChildProcess.h"
#include "platform/Unicode.h"
#include "support/ProgramOutput.h"
#include "support/TempFolder.h"

#include <json/value.h>

#include <filesystem>
#include <string>
#include <vector>

namespace processing_test {

using testing_support::TempFolder;

using media_test::PlugIn;

using Outcome = media_test::JobMessages;

// Runs one job of the type through the task, as the task manager would, with the plug-in.
inline Outcome RunJob(int type, Json::Value params, const PlugIn& plugIn) {
  RegisterMediaWorkFunctions();
  params["ffmpegpath"] = plugIn.Path();
  Outcome outcome;
  FFMpegFuncTask task(
      type, "0", "", JsonToString(params),
      [&](const std::shared_ptr<FFMpegFuncMsg>& m) { outcome.messages.push_back(m); });
  TaskContext context;
  task.Run(&context);
  return outcome;
}

// The program's whole output (bounded), run without a shell.
inline std::string Capture(const std::string& program, const std::vector<std::string>& args) {
  return testing_support::CaptureOutput(program, args);
}

// What ffprobe says of a file: its streams and its duration.
struct Probe {
  double duration = 0;
  int videoStreams = 0;
  int audioStreams = 0;
  int width = 0;
  int height = 0;
  int sampleRate = 0;
  int videoFrames = 0;
};

inline Probe ProbeFile(const std::string& path) {
  Json::Value root;
  ParseJson(Capture("/usr/bin/ffprobe",
                    {"-v", "error", "-show_entries",
                     "stream=codec_type,width,height,sample_rate,nb_frames:format=duration", "-of",
                     "json", path}),
            root);
  Probe probe;
  probe.duration = std::atof(JsonGetString(root["format"], "duration", "0").c_str());
  for (const Json::Value& stream : root["streams"]) {
    const std::string kind = JsonGetString(stream, "codec_type", "");
    if (kind == "video") {
      ++probe.videoStreams;
      probe.width = JsonGetInt(stream, "width", 0);
      probe.height = JsonGetInt(stream, "height", 0);
      probe.videoFrames = std::atoi(JsonGetString(stream, "nb_frames", "0").c_str());
    } else if (kind == "audio") {
      ++probe.audioStreams;
      probe.sampleRate = std::atoi(JsonGetString(stream, "sample_rate", "0").c_str());
    }
  }
  return probe;
}

// The mean loudness in dB of the sound from start for length seconds; -1000 when there is none.
inline double MeanVolume(const std::string& file, double start, double length) {
  const std::string out =
      Capture("/usr/bin/ffmpeg", {"-nostdin", "-hide_banner", "-ss", std::to_string(start), "-t",
                                  std::to_string(length), "-i", file, "-vn", "-af", "volumedetect",
                                  "-f", "null", "-"});
  const std::size_t at = out.find("mean_volume:");
  return at == std::string::npos ? -1000 : std::atof(out.c_str() + at + 12);
}

// One frame of a video at the time, decoded into a picture.
inline CxImage FrameAt(const std::string& video, const std::string& time,
                       const TempFolder& folder) {
  const std::string png = folder.Utf8("frame-" + time + ".png");
  testmedia::RunFfmpeg({"-ss", time, "-i", video, "-frames:v", "1", png});
  CxImage image;
  image.Load(platform::Utf8ToWideString(png));
  return image;
}

// The colour at (x, y) counted from the top-left corner.
inline QRgb PixelAt(const CxImage& image, int x, int y) { return image.Image().pixel(x, y); }

inline bool IsNear(QRgb pixel, int red, int green, int blue, int tolerance = 40) {
  return std::abs(qRed(pixel) - red) <= tolerance && std::abs(qGreen(pixel) - green) <= tolerance &&
         std::abs(qBlue(pixel) - blue) <= tolerance;
}

// Names in a folder that a failed run must not leave: the output and staging files.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace processing_test
