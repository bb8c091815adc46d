#include <QElapsedTimer>
#include <QImage>

#include <gtest/gtest.h>

#include <vlc/vlc.h>

#include <filesystem>

#include "PageRuntime.h"
#include "PageTestSupport.h"
#include "Task/FFMpegFuncMsgRouter.h"
#include "Task/FFMpegFuncTask.h"
#include "duilib/UIOption.h"
#include "logic/MsgMgr.h"
#include "logic/TaskMgr.h"
#include "media/MediaInfoWork.h"
#include "media/VlcInstanceHolder.h"
#include "mediafile/TestMedia.h"
#include "ui/VlcMediaPlayer.h"

using namespace page_test;
using duitest::RunUntil;
namespace fs = std::filesystem;

namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PageEnvironment);

FFMpegFuncMsgRouter& Runtime() {
  FFMpegFuncMsgRouter* router = page_test::StartPageRuntime(8);
  EXPECT_NE(router, nullptr);
  return *router;
}

libvlc_instance_t* Vlc() {
  static const bool started = [] {
    VlcInstanceHolder& holder = VlcInstanceHolder::Instance();
    holder._extraArgs = {"--aout=adummy", "--quiet"};
    return holder.StartInitThread();
  }();
  (void)started;
  RunUntil([] { return VlcInstanceHolder::Instance().Get() != nullptr; }, 150000);
  // One reference kept keeps libvlc's plug-ins loaded until the process ends.
  static libvlc_instance_t* const kept = [] {
    libvlc_instance_t* instance = VlcInstanceHolder::Instance().Get();
    if (instance != nullptr) libvlc_retain(instance);
    return instance;
  }();
  (void)kept;
  return VlcInstanceHolder::Instance().Get();
}

class PageWithRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(testmedia::Media().folder.empty());
    ASSERT_TRUE(w.Open(PAGE_KIND_VIDEO_TO_TEXT));
    Runtime().SetReceiver(
        PAGE_KIND_VIDEO_TO_TEXT,
        [this](const std::shared_ptr<FFMpegFuncMsg>& msg) { w.page->OnTaskResult(msg); });
  }
  void TearDown() override { Runtime().SetReceiver(PAGE_KIND_VIDEO_TO_TEXT, nullptr); }
  std::wstring Copy(const std::string& from, const std::string& name) {
    fs::copy_file(from, _files.path() / name);
    return _files.Wide(name);
  }

  ScopedPageSkins _skins;
  testing_support::TempFolder _files;
  FakeShell _shell;
  PageWindow w;
};

TEST_F(PageWithRuntime, ListedVideosShowTheirMediaInformationAndStartIsNeverDoubled) {
  const std::wstring video = Copy(testmedia::Media().videoWithAudio, "片头 🎬 clip.mp4");
  const std::wstring silent = Copy(testmedia::Media().videoOnly, "silent.mkv");
  _files.Write("not-media.mp4", "this is plain text, not a video");
  const std::wstring fake = _files.Wide("not-media.mp4");
  const std::wstring vanishing = Copy(testmedia::Media().videoWithAudio, "vanishing.webm");
  w.page->OnDropFiles({video, silent, fake, vanishing});
  fs::remove(_files.path() / "vanishing.webm");
  ASSERT_EQ(w.page->GetFileRecords().size(), 4u);
  // The answers come from workers while the UI loop keeps turning.
  ASSERT_TRUE(RunUntil([&] { return w.page->results == 4; }, 60000));

  const auto& records = w.page->GetFileRecords();
  const ToolFileInfoPtr first = records.front();
  EXPECT_NEAR(first->duration, 1000, 100);
  EXPECT_GT(first->width, 0);
  EXPECT_EQ(first->realWidth, first->width);
  EXPECT_EQ(first->realHeight, first->height);
  EXPECT_EQ(first->audioFormat, "AAC");
  EXPECT_EQ(w.RowText(0, L"lbl_duration"), L"00:00:01");
  EXPECT_EQ((*std::next(records.begin()))->audioFormat, "");
  EXPECT_EQ(w.RowText(1, L"lbl_duration"), L"00:00:01");
  // A text file under a video's name has no length to show.
  EXPECT_EQ(w.RowText(2, L"lbl_duration"), L"--");
  EXPECT_EQ(w.RowText(3, L"lbl_duration"), L"--");

  // Start converts every waiting row once; a second press while they run starts nothing.
  w.Notify(L"btn_start_convert", L"click");
  w.Notify(L"btn_start_convert", L"click");
  EXPECT_EQ(w.page->started, 4);
  EXPECT_EQ(w.RowText(0, L"lbl_statu"), L"转换中");
  ASSERT_TRUE(RunUntil([&] { return w.page->results == 8; }, 60000));
  EXPECT_EQ(w.RowText(0, L"lbl_statu"), L"转换成功");
  EXPECT_EQ(w.RowText(2, L"lbl_statu"), L"转换失败");
  EXPECT_EQ(w.RowText(3, L"lbl_statu"), L"转换失败");

  // A row deleted while its job runs is simply gone when the answer comes.
  const std::wstring late = Copy(testmedia::Media().videoWithAudio, "late.mp4");
  w.page->OnDropFiles({late});
  w.page->RemoveFileRecord(w.page->GetFileRecords().back()->fileId);
  ASSERT_TRUE(RunUntil([&] { return w.page->results == 9; }, 60000));
  EXPECT_EQ(w.page->GetFileRecords().size(), 4u);
}

// Within 150 ms of the preview's start at 400 ms.
bool AtStart(IPagePreviewPlayer* player) {
  const int64_t time = player->GetTime();
  return time >= 250 && time <= 550;
}

TEST_F(PageWithRuntime, PreviewPlaysBetweenTwoTimesAndStopsOnTheStart) {
  ASSERT_NE(Vlc(), nullptr);
  const std::string clip = testmedia::Media().folder + "preview-2s.mp4";
  ASSERT_TRUE(testmedia::RunFfmpeg(
      {"-y", "-f", "lavfi", "-i", "color=c=blue:size=160x120:rate=25:duration=2", "-f", "lavfi",
       "-i", "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", clip}));
  w.page->OnDropFiles({Copy(clip, "preview.mp4")});
  ASSERT_TRUE(RunUntil([&] { return w.page->results == 1; }, 60000));
  auto* control = w.window.Find<VlcMediaPlayer>(L"mediaplayer_play_video");
  ASSERT_NE(control, nullptr);
  IPagePreviewPlayer* player = w.page->GetPreviewPlayer();
  ASSERT_NE(player, nullptr);
  auto* option = w.window.Find<DuiLib::COptionUI>(L"opt_play_video");

  w.page->startMs = 400;
  w.page->endMs = 1200;
  w.page->OpenPreview(w.page->GetFirstFileRecord());
  // Opened, it stands paused on its start, showing its first picture: libvlc got there.
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(option->IsSelected());
  EXPECT_TRUE(AtStart(player)) << player->GetTime();
  ASSERT_TRUE(RunUntil([&] { return control->LibvlcPaused(); }, 60000));
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(option->IsSelected());
  // The video's blue shows, although libvlc may pause before it has shown a picture.
  const auto blueShown = [&] {
    const DuiLib::RECT area = control->VideoRect();
    const QImage shot = w.window.GetHWND()->grab().toImage();
    const QRgb c = shot.pixel(area.left + area.Width() / 2, area.top + area.Height() / 2);
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
  };
  EXPECT_TRUE(RunUntil(blueShown, 60000)) << "the preview shows no picture";

  option->Selected(true, false);
  w.Notify(option, L"selectchanged");
  ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }, 60000));
  int64_t latest = 0;
  bool held = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (player->IsPlaying()) latest = std::max(latest, player->GetTime());
        // A busy machine keeps the window's thread from the loop for a while, just before the
        // end: the stop is the media's to make, not that thread's.
        if (!held && latest >= 900) {
          held = true;
          QElapsedTimer busy;
          busy.start();
          while (busy.elapsed() < 700) {
          }
        }
        return !player->IsPlaying();
      },
      60000));
  EXPECT_GT(latest, 700);
  EXPECT_LT(latest, 1500);
  ASSERT_TRUE(RunUntil([&] { return !option->IsSelected(); }, 60000));
  EXPECT_TRUE(RunUntil([&] { return AtStart(player); }, 60000)) << player->GetTime();

  // The range narrowed since the preview opened: the play ends at its new end, as at the media's,
  // standing on the start, and nothing plays again by itself.
  w.page->endMs = 800;
  option->Selected(true, false);
  w.Notify(option, L"selectchanged");
  ASSERT_TRUE(RunUntil([&] { return player->IsPlaying(); }, 60000));
  latest = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (player->IsPlaying()) latest = std::max(latest, player->GetTime());
        return !player->IsPlaying();
      },
      60000));
  EXPECT_GT(latest, 500);
  EXPECT_LT(latest, 1000);
  EXPECT_FALSE(option->IsSelected());
  EXPECT_TRUE(AtStart(player)) << player->GetTime();
  EXPECT_FALSE(RunUntil(
      [&] { return player->IsPlaying() || option->IsSelected() || !AtStart(player); }, 500));
  w.page->ClosePreview();
}

}  // namespace
