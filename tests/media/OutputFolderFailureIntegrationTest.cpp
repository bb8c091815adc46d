// A job whose output folder cannot be made says why, in every tool, before any work is done:
// no progress, and the job's own failure text is the folder's reason, not that of a step.
#include "base/AppPaths.h"
#include "media/ProcessMediaWork.h"
#include "media/SpeechTestSupport.h"
#include "media/VideoDubbingWork.h"
#include "support/SmallMount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using speech_test::Outcome;
using testing_support::TempFolder;

class OutputFolderFailureTest : public speech_test::SpeechServiceTest {
 protected:
  void SetUp() override {
    speech_test::SpeechServiceTest::SetUp();
    FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_TO_AUDIO, ProcessMedia);
    FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_DUBBING, VideoDubbing);
  }
  void TearDown() override {
    FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_TO_AUDIO, {});
    FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_VIDEO_DUBBING, {});
    speech_test::SpeechServiceTest::TearDown();
  }

  // Each tool's job as its page starts it, writing `output`.
  struct Tool {
    const char* name;
    const char* subFolder;
    const char* file;
    int type;
    std::function<Json::Value(const std::string& output)> params;
  };
  std::vector<Tool> Tools() const {
    const testmedia::MediaSet& media = testmedia::Media();
    const auto recognition = [this](const std::string& input, int format) {
      return [this, input, format](const std::string& output) {
        Json::Value p = Params();
        p["input"] = input;
        p["output"] = output;
        p["outputformat"] = format;
        p["fileduration"] = 1000;
        return p;
      };
    };
    return {
        {"录音转文字", "录音转文字", "a(wav)_1.txt", 22, recognition(media.wav, 1)},
        {"视频转文字", "视频转文字", "a(mp4)_1.srt", 21, recognition(media.videoWithAudio, 3)},
        {"识别配音字幕", "视频配音", "clip(wav)_1.srt", 22, recognition(media.wav, 0)},
        {"视频转语音", "视频转语音", "a(mp4)_1.mp3", 6,
         [this, &media](const std::string& output) {
           Json::Value p = Params();
           p["input"] = media.videoWithAudio;
           p["output"] = output;
           p["fileduration"] = 1000;
           return p;
         }},
        {"文字转语音", "专业配音", "a_1.mp3", 26,
         [this](const std::string& output) {
           Json::Value p = Params();
           p["input"] = "一句要读出来的话";
           p["output"] = output;
           p["voice"] = "xiaoyun";
           p["format"] = "mp3";
           return p;
         }},
        {"导出视频", "视频配音", "a(mp4)_1.mp4", 23,
         [this, &media](const std::string& output) {
           Json::Value p = Params();
           p["fileduration"] = 1000;
           p["rootdir"] = out.Utf8("root") + "/";
           p["output"] = output;
           Json::Value& video = p["input"]["video"];
           video["videopath"] = media.videoWithAudio;
           video["haveaudio"] = true;
           video["vol"] = 100;
           video["videoformat"] = "MPEG-4 Visual";
           return p;
         }},
    };
  }

  void ExpectRefusedBeforeWork(const Tool& tool, const std::string& output,
                               const std::string& reason) {
    const Outcome outcome = Run(tool.type, tool.params(output));
    ASSERT_EQ(outcome.Finals(), 1);
    EXPECT_FALSE(outcome.Final().isSuccess);
    EXPECT_EQ(outcome.Final().result["reason"].asString(), reason);
    EXPECT_EQ(outcome.Final().msg, reason);
    EXPECT_TRUE(outcome.Progress().empty());
  }
};

TEST_F(OutputFolderFailureTest, EachToolSaysWhyItsFolderCannotBeMade) {
  const std::string tooLong(300, 'n');
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    TempFolder folder;
    const std::string sub = tool.subFolder;
    // A plain file where the tool's sub-folder goes.
    folder.Write(sub, "a file of the user's");
    ExpectRefusedBeforeWork(tool, folder.Utf8(sub + "/" + tool.file),
                            "输出文件夹里有同名文件，无法创建文件夹“" + sub + "”");
    // An output folder chosen under a name the file system cannot hold.
    ExpectRefusedBeforeWork(tool, folder.Utf8(tooLong + "/" + sub + "/" + tool.file),
                            "输出路径或其中的文件夹名太长，无法创建文件夹");
    // A folder where nothing can be made: the system's words.
    ExpectRefusedBeforeWork(tool, "/proc/" + sub + "/" + tool.file,
                            "无法创建文件夹“/proc/" + sub + "”：No such file or directory");
  }
}

// A file standing where the store's "Temp" goes stops a preview: the store folder the settings
// name is where it stands, not an output folder the user chose. A "Temp" in an output folder
// is the user's own, and said as such.
TEST_F(OutputFolderFailureTest, AFileInPlaceOfTheStoresTempIsToldAsTheStoreFolders) {
  TempFolder folder;
  ASSERT_TRUE(SetStorePath(folder.Wide("store")));
  folder.Write("store/Temp", "a file of the user's");
  folder.Write("output/Temp", "a file of the user's");
  const struct {
    const char* name;
    std::string output;
    std::string reason;
  } cases[] = {
      {"the store's Temp", folder.Utf8("store/Temp/0123456789abcdef0123456789abcdef.mp3"),
       "文件存储目录里有同名文件，无法创建文件夹“Temp”"},
      {"the store's Temp, by another spelling", folder.Utf8("store//Temp/-42.mp3"),
       "文件存储目录里有同名文件，无法创建文件夹“Temp”"},
      {"an output folder's Temp", folder.Utf8("output/Temp/a_1.mp3"),
       "输出文件夹里有同名文件，无法创建文件夹“Temp”"},
  };
  // The speech tool's job as 试听一下 starts it.
  const std::vector<Tool> tools = Tools();
  Tool preview = *std::find_if(tools.begin(), tools.end(), [](const Tool& tool) {
    return std::string(tool.name) == "文字转语音";
  });
  preview.type = FFMPEG_FUNC_TEXT_TO_AUDIO_TRY;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedBeforeWork(preview, c.output, c.reason);
  }
}

// An output folder on a disk made read-only after it was chosen.
TEST_F(OutputFolderFailureTest, EachToolSaysItsFolderOnADiskMadeReadOnlyCannotBeWritten) {
  if (const testing_support::SmallMount probe(64 * 1024); !probe.Ready()) {
    GTEST_SKIP() << "no disk of its own can be mounted: " << probe.Why();
  }
  for (const Tool& tool : Tools()) {
    SCOPED_TRACE(tool.name);
    testing_support::SmallMount disk(64 * 1024);
    ASSERT_TRUE(disk.Ready()) << disk.Why();
    ASSERT_TRUE(disk.MakeReadOnly());
    ExpectRefusedBeforeWork(tool, disk.Folder().Utf8(std::string(tool.subFolder) + "/" + tool.file),
                            "没有写入输出文件夹的权限");
  }
}

}  // namespace
