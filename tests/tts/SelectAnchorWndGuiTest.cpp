#include "PickerTestSupport.h"
#include "base/AppPaths.h"
#include "platform/IniFile.h"
#include "tts/CatalogueTileUI.h"
#include "tts/SelectAnchorWnd.h"
#include "tts/TextToAudioWnd.h"
#include "ui/UIMusicWav.h"

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace tts_test {
namespace {

using DuiLib::COptionUI;
using DuiLib::RECT;

CSelectAnchorWnd* AnchorWnd() {
  return dynamic_cast<CSelectAnchorWnd*>(UIMgr::EditorOpeners().selectAnchorWnd.lock().get());
}

// What the tile's controls paint, walked one by one as they would be without a kept picture.
QImage PaintedControls(CCatalogueTileUI* tile) {
  const RECT rc = tile->GetPos();
  QImage image(rc.Width(), rc.Height(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.translate(-rc.left, -rc.top);
  tile->DuiLib::CContainerUI::DoPaint(&painter, rc, nullptr);
  return image;
}

// The rectangles of the controls shown in a tile, relative to the tile.
void ShownLayout(DuiLib::CControlUI* control, const RECT& origin, std::vector<RECT>& out) {
  auto* container = dynamic_cast<DuiLib::CContainerUI*>(control);
  for (int i = 0; container && i < container->GetCount(); ++i) {
    DuiLib::CControlUI* child = container->GetItemAt(i);
    if (!child->IsVisible()) continue;
    out.push_back(child->GetPos().Offset(-origin.left, -origin.top));
    ShownLayout(child, origin, out);
  }
}

bool Selected(BaseWnd& wnd, DuiLib::CControlUI* tile, const wchar_t* name) {
  auto* option = dynamic_cast<COptionUI*>(
      tile ? wnd.GetPaintManager().FindSubControlByName(tile, name) : nullptr);
  return option && option->IsSelected();
}

class SelectAnchorWndTest : public PickerGuiTest {
 protected:
  void SetUp() override {
    PickerGuiTest::SetUp();
    if (IsSkipped()) return;
    // Six voices over two groups: v0, v2 and v4 plain; v1, v3 and v5 with two emotions.
    host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(6, 2, 2));
    for (int n = 0; n < 6; ++n)
      host.Serve("/voice/v" + std::to_string(n) + "-1.mp3", ReadAll(testmedia::Media().wav));
  }
  // Opens the voice picker over no parent and runs `during` once its catalogue is shown; the
  // id handed back.
  std::string Run(std::string id, int mode, const std::function<void(CSelectAnchorWnd&)>& during) {
    ModalScript script([&] {
      CSelectAnchorWnd* wnd = AnchorWnd();
      ASSERT_TRUE(wnd);
      EXPECT_TRUE(duitest::RunUntil([&] { return TabOf(*wnd) != 0; }));
      during(*wnd);
      if (AnchorWnd()) AnchorWnd()->ClosePopup(1);
    });
    EXPECT_TRUE(UIMgr::Instance().ShowSelectAnchorWnd(id, mode, nullptr));
    return id;
  }
  bool WaitIdle(CSelectAnchorWnd& wnd) {
    return duitest::RunUntil([&] { return !wnd.IsBusy() && downloads.empty(); });
  }
};

TEST_F(SelectAnchorWndTest, LoadsTheCatalogueShowsItsGroupsAndHandsBackTheChosenVoice) {
  const std::string chosen = Run("v2_x", 0, [&](CSelectAnchorWnd& wnd) {
    EXPECT_EQ(TabOf(wnd), 1);
    auto* list = FindIn<DuiLib::CListUI>(wnd, L"list_group");
    ASSERT_EQ(list->GetCount(), 3);  // the recently used group first
    SelectRow(wnd, 0);
    EXPECT_TRUE(TileIds(wnd).empty());
    SelectRow(wnd, 1);
    EXPECT_EQ(TileIds(wnd), (std::vector<std::wstring>{L"v0", L"v2", L"v4"}));
    // A preselected id carrying a style marks its voice.
    EXPECT_TRUE(Selected(wnd, wnd.FindTile(L"v2"), L"opt_sel"));
    EXPECT_FALSE(Selected(wnd, wnd.FindTile(L"v0"), L"opt_sel"));
    SelectRow(wnd, 2);
    // A voice with emotions is used through its panel only.
    DuiLib::CContainerUI* styled = wnd.FindTile(L"v1");
    EXPECT_FALSE(Sub(wnd, styled, L"btn_use")->IsVisible());
    EXPECT_TRUE(Sub(wnd, styled, L"btn_sel_style")->IsVisible());
    SelectRow(wnd, 1);
    ClickTile(wnd, L"v4", L"btn_use");
  });
  EXPECT_EQ(chosen, "v4");
  EXPECT_EQ(RecentAnchors().front(), "v4");

  // The next opening shows the group shown last, and closing it chooses nothing.
  const std::string kept = Run("v4", 0, [&](CSelectAnchorWnd& wnd) {
    EXPECT_EQ(wnd.GetShownGroupId(), L"g0");
    ClickIn(wnd, L"btn_close");
  });
  EXPECT_EQ(kept, "");
}

// A voice is picked with the keys alone: Tab reaches the groups and the voices, arrows move
// within them, Return picks the voice the frame stands on (a voice with emotions opens its
// panel, as its button does).
TEST_F(SelectAnchorWndTest, AVoiceIsPickedWithTheKeyboardAlone) {
  const std::string chosen = Run("", 0, [&](CSelectAnchorWnd& wnd) {
    DuiLib::CPaintManagerUI& pm = wnd.GetPaintManager();
    const auto key = [&](Qt::Key k) {
      duitest::KeyClick(wnd.GetHWND(), k);
      return pm.GetFocus();
    };
    pm.UpdateLayout();
    FindIn(wnd, L"btn_close")->SetFocus();
    auto* list = FindIn<DuiLib::CListUI>(wnd, L"list_group");
    EXPECT_EQ(key(Qt::Key_Tab), list->GetItemAt(list->GetCurSel()));
    EXPECT_EQ(key(Qt::Key_End), list->GetItemAt(2));
    EXPECT_EQ(wnd.GetShownGroupId(), L"g1");
    EXPECT_EQ(key(Qt::Key_Tab), wnd.FindTile(L"v1"));
    EXPECT_TRUE(pm.Navigator().IsCueShown());
    key(Qt::Key_Return);
    EXPECT_TRUE(FindIn(wnd, L"ver_sel_anchor_style")->IsVisible());
    ClickIn(wnd, L"btn_close_anchor_style");

    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(key(Qt::Key_Up), list->GetItemAt(1));
    EXPECT_EQ(wnd.GetShownGroupId(), L"g0");
    EXPECT_EQ(key(Qt::Key_Tab), wnd.FindTile(L"v0"));
    EXPECT_EQ(key(Qt::Key_Right), wnd.FindTile(L"v2"));
    key(Qt::Key_Return);
  });
  EXPECT_EQ(chosen, "v2");
}

// A voice chosen with the keys from the 配音 pop-up's voice button: the keys come back to the
// button, and the keyboard's tip beside it names the voice the button shows now, or is gone. It
// never names the voice before, wherever it stood.
TEST_F(SelectAnchorWndTest, TheKeyTipOfTheVoiceButtonNamesTheVoiceChosenWithTheKeys) {
  std::string clip = R"({"text":"你好","anchorId":"xiaoyun"})";
  ModalScript script([&] {
    auto* popup = dynamic_cast<CTextToAudioWnd*>(UIMgr::Instance().GetTextToAudioWnd().get());
    ASSERT_TRUE(popup);
    DuiLib::CPaintManagerUI& pm = popup->GetPaintManager();
    DuiLib::CControlUI* button = FindIn(*popup, L"btn_sel_anchor");
    ASSERT_TRUE(button);
    pm.UpdateLayout();
    ASSERT_TRUE(pm.Navigator().HandKeysTo(button, true));
    const std::wstring before = button->GetText().GetData();
    auto* tip = popup->GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
    ASSERT_TRUE(duitest::RunUntil([&] {
      tip = popup->GetHWND()->findChild<QLabel*>(QStringLiteral("keyboard_tip"));
      return tip && tip->isVisible();
    }));
    EXPECT_EQ(tip->text().toStdWString(), before);

    QTimer::singleShot(1, &context, [&] {
      CSelectAnchorWnd* wnd = AnchorWnd();
      ASSERT_TRUE(wnd);
      ASSERT_TRUE(duitest::RunUntil([&] { return TabOf(*wnd) == 1; }));
      ASSERT_EQ(wnd->GetPaintManager().GetFocus(), wnd->FindTile(L"v0"));
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Right);
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Return);
    });
    duitest::KeyClick(popup->GetHWND(), Qt::Key_Return);
    EXPECT_EQ(std::wstring(button->GetUserData()), L"v2");
    const std::wstring now = button->GetText().GetData();
    ASSERT_NE(now, before);
    EXPECT_EQ(pm.GetFocus(), button);
    // Once the window has taken in what the choice changed.
    const auto says = [&] {
      return !tip->isVisible() ? std::wstring() : tip->text().toStdWString();
    };
    EXPECT_TRUE(duitest::RunUntil([&] {
      pm.UpdateLayout();
      return says().empty() || says() == now;
    })) << "the tip says "
        << platform::WideToUtf8String(says()) << " under " << platform::WideToUtf8String(now);
    if (tip->isVisible()) {
      const RECT cue = button->GetFocusCueRect();
      const QRect frame = QRect(static_cast<int>(cue.left), static_cast<int>(cue.top),
                                static_cast<int>(cue.Width()), static_cast<int>(cue.Height()))
                              .translated(popup->GetHWND()->mapToGlobal(QPoint(0, 0)))
                              .adjusted(-12, -12, 12, 12);
      EXPECT_TRUE(frame.intersects(tip->geometry())) << "the tip stands away from its button";
    }
    popup->ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr));
}

// The picker opens with the keys on the voice in use; P plays the focused voice's sample and
// stops it, as its 试听 button does (the tile's tool tip says so), and Return chooses.
TEST_F(SelectAnchorWndTest, TheFocusedVoiceIsHeardWithPAndChosenWithReturn) {
  const std::string chosen = Run("v2", 0, [&](CSelectAnchorWnd& wnd) {
    DuiLib::CPaintManagerUI& pm = wnd.GetPaintManager();
    // Nothing used yet: the picker opens on the first group with voices, the keys on the one
    // in use.
    ASSERT_EQ(pm.GetFocus(), wnd.FindTile(L"v2"));
    EXPECT_TRUE(pm.Navigator().IsCueShown());
    EXPECT_NE(std::wstring(pm.GetFocus()->GetToolTip().GetData()).find(L"P 试听"),
              std::wstring::npos);
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_P);
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_EQ(wnd.GetPlayingId(), L"v2");
    EXPECT_TRUE(PlayerPlaysFor(static_cast<IAudioPlaybackCallback*>(&wnd)));
    EXPECT_TRUE(Selected(wnd, wnd.FindTile(L"v2"), L"opt_play"));
    EXPECT_EQ(pm.GetFocus(), wnd.FindTile(L"v2")) << "the keys stay on the voice heard";
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_P);
    EXPECT_EQ(wnd.GetPlayingId(), L"");
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_Right);
    EXPECT_EQ(pm.GetFocus(), wnd.FindTile(L"v4"));
    duitest::KeyClick(wnd.GetHWND(), Qt::Key_Return);
  });
  EXPECT_EQ(chosen, "v4");
}

TEST_F(SelectAnchorWndTest, TwoThousandVoicesInOneGroupBuildOnlyTheTilesInSight) {
  host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(2000, 0, 1));
  holdDownloads = true;
  const std::string chosen = Run("v1998", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    DuiLib::CContainerUI* view = wnd.GetGroupView();
    ASSERT_EQ(view->GetCount(), 2000);
    const auto built = [&](int index) {
      auto* tile = dynamic_cast<CCatalogueTileUI*>(view->GetItemAt(index));
      return tile && tile->IsBuilt();
    };
    const auto builtCount = [&] {
      int n = 0;
      for (int i = 0; i < view->GetCount(); ++i) n += built(i);
      return n;
    };
    wnd.GetPaintManager().UpdateLayout();
    const int inSight = builtCount();
    EXPECT_GT(inSight, 0);
    EXPECT_LT(inSight, 100);
    // The picker opens on the voice in use, near the end: its tile is built.
    EXPECT_TRUE(built(1998));
    // Portraits are fetched for the tiles shown, not for the whole group at once.
    EXPECT_EQ(downloads.size(), static_cast<std::size_t>(inSight));

    // Scrolled to the end, the last tiles show what an eagerly built tile would.
    view->SetScrollPos({0, view->GetScrollRange().cy});
    wnd.GetPaintManager().UpdateLayout();
    EXPECT_TRUE(built(1998));
    EXPECT_LT(builtCount(), 2 * inSight + 10);
    EXPECT_TRUE(Selected(wnd, view->GetItemAt(1998), L"opt_sel"));
    EXPECT_EQ(std::wstring(Sub(wnd, view->GetItemAt(1999), L"lbl_name")->GetText().GetData()),
              L"声音 v1999");
    ClickTile(wnd, L"v1999", L"btn_use");
  });
  EXPECT_EQ(chosen, "v1999");
  EXPECT_EQ(RecentAnchors().front(), "v1999");
}

TEST_F(SelectAnchorWndTest, SamplesAreDownloadedOnceAndPlayedThroughThePreviewPlayer) {
  // Samples far longer than the test: the one-second tone ends by itself some two seconds after
  // it starts (its length, then the player's end check), and a machine busy enough to hold the
  // test that long let its stop note unmark the tile being looked at, so the next click played
  // it again instead of stopping it.
  const std::string longTone = testmedia::Media().folder + "long_tone.wav";
  ASSERT_TRUE(testmedia::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-ar",
                                    "8000", "-ac", "1", "-c:a", "pcm_s16le", longTone}));
  for (const char* voice : {"/voice/v0.mp3", "/voice/v2.mp3"}) host.Serve(voice, ReadAll(longTone));
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    ClickTile(wnd, L"v0", L"opt_play");
    EXPECT_TRUE(wnd.IsBusy());
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back().text, L"正在加载主播试听声音...");
    ASSERT_TRUE(WaitIdle(wnd));
    const std::size_t fetched = host.Requests("/voice/v0.mp3");
    EXPECT_GE(fetched, 1u);
    EXPECT_EQ(wnd.GetPlayingId(), L"v0");
    EXPECT_TRUE(PlayerPlaysFor(static_cast<IAudioPlaybackCallback*>(&wnd)));
    EXPECT_TRUE(Selected(wnd, wnd.FindTile(L"v0"), L"opt_play"));
    EXPECT_TRUE(Selected(wnd, wnd.FindTile(L"v0"), L"opt_sel"));
    EXPECT_TRUE(
        dynamic_cast<UIMusicWav*>(Sub(wnd, wnd.FindTile(L"v0"), L"ctrl_music_wav"))->IsStarted());
    EXPECT_EQ(reported, std::vector<std::string>{"v0"});

    // Another voice stops the first one.
    ClickTile(wnd, L"v2", L"opt_play");
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_EQ(wnd.GetPlayingId(), L"v2");
    EXPECT_FALSE(Selected(wnd, wnd.FindTile(L"v0"), L"opt_play"));
    EXPECT_FALSE(
        dynamic_cast<UIMusicWav*>(Sub(wnd, wnd.FindTile(L"v0"), L"ctrl_music_wav"))->IsStarted());
    // Its own option again stops it.
    ClickTile(wnd, L"v2", L"opt_play");
    EXPECT_EQ(wnd.GetPlayingId(), L"");
    EXPECT_FALSE(Selected(wnd, wnd.FindTile(L"v2"), L"opt_play"));

    // A sample on disk plays at once, without a download.
    ClickTile(wnd, L"v0", L"opt_play");
    EXPECT_FALSE(wnd.IsBusy());
    EXPECT_EQ(wnd.GetPlayingId(), L"v0");
    EXPECT_EQ(host.Requests("/voice/v0.mp3"), fetched);
    // Leaving the group and coming back shows the tile playing still.
    SelectRow(wnd, 2);
    SelectRow(wnd, 1);
    EXPECT_TRUE(Selected(wnd, wnd.FindTile(L"v0"), L"opt_play"));
    // The portrait was downloaded into its tile.
    EXPECT_TRUE(duitest::RunUntil(
        [&] { return !Sub(wnd, wnd.FindTile(L"v0"), L"ctrl_icon")->GetBkImage().IsEmpty(); }));
    ClickIn(wnd, L"btn_close");
  });
  // Closing the picker stopped its sample.
  EXPECT_EQ(QvMediaPlayer::Instance()._media, nullptr);
}

TEST_F(SelectAnchorWndTest, SamplesThatFailOrAreNoAudioSaySoAndChooseNothing) {
  Json::Value voices(Json::arrayValue);
  voices.append(standin::VoiceItem("v6", 0));  // its sample is not on the server
  Json::Value notAudio = standin::VoiceItem("v7", 0);
  voices.append(notAudio);
  Json::Value bare = standin::VoiceItem("v8", 0);
  bare["path"] = "";
  bare["portrait"] = "";
  voices.append(bare);
  Json::Value groups(Json::arrayValue);
  groups.append(standin::CatalogueGroup("bad", "坏", voices));
  host.SetCatalogue(PickerCatalogue::kAnchor, groups);
  host.Serve("/voice/v7.mp3", "<html>no sound here</html>");
  const std::string chosen = Run("v0", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    ASSERT_EQ(TileIds(wnd).size(), 3u);
    ClickTile(wnd, L"v6", L"opt_play");
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_TRUE(Toasted(L"试听主播声音失败!"));
    EXPECT_TRUE(DuiLib::IsWindowEnabled(wnd.GetHWND()));
    EXPECT_FALSE(TtsNotices::IsBusy(wnd.GetHWND()));

    ClickTile(wnd, L"v7", L"opt_play");
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_TRUE(Toasted(L"播放失败!"));
    EXPECT_EQ(wnd.GetPlayingId(), L"");
    EXPECT_FALSE(Selected(wnd, wnd.FindTile(L"v7"), L"opt_play"));

    notices.clear();
    ClickTile(wnd, L"v8", L"opt_play");
    EXPECT_FALSE(wnd.IsBusy());
    EXPECT_TRUE(Toasted(L"试听主播声音失败!"));
    ClickIn(wnd, L"btn_close");
  });
  EXPECT_EQ(chosen, "");
}

TEST_F(SelectAnchorWndTest, ChoosingOrClosingWhileASampleDownloadsChoosesNothing) {
  holdDownloads = true;
  std::shared_ptr<ISelectWnd> kept;
  const std::string chosen = Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    ClickTile(wnd, L"v0", L"opt_play");
    ASSERT_TRUE(wnd.IsBusy());
    // A click that got through while the picker waits neither chooses nor starts anything.
    ClickTile(wnd, L"v2", L"btn_use");
    ClickTile(wnd, L"v4", L"opt_play");
    EXPECT_TRUE(AnchorWnd());
    EXPECT_EQ(SampleDownloads(), 1u);
    // The program exits while the download runs.
    UIMgr::Instance().CloseAllWnd();
  });
  EXPECT_EQ(chosen, "");
  EXPECT_FALSE(AnchorWnd());
  // The late result finds no picker.
  ReleaseDownloads();
  EXPECT_EQ(QvMediaPlayer::Instance()._media, nullptr);

  // The next picker ignores a result meant for the one before.
  holdDownloads = false;
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    auto late = std::make_shared<DownloadFileMsg>();
    late->id = "v0";
    late->callerTag = MSG_SRC_PAGE_SELECT_ANCHOR_WND;
    late->secondTag = MSG_SRC_SUB_PAGE_TRY_LISTEN_AUDIO;
    late->isSuccess = true;
    late->localPath = platform::Utf8ToWideString(testmedia::Media().wav);
    wnd.OnDownloadFile(late);
    EXPECT_EQ(wnd.GetPlayingId(), L"");
  });
}

TEST_F(SelectAnchorWndTest, ASampleDownloadThatNeverAnswersGivesUpAndFreesThePicker) {
  holdDownloads = true;
  CCataloguePickerWnd::SetBusyLimitMs(200);
  const std::string chosen = Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    ClickTile(wnd, L"v0", L"opt_play");
    ASSERT_TRUE(wnd.IsBusy());
    EXPECT_FALSE(DuiLib::IsWindowEnabled(wnd.GetHWND()));
    // Nothing ever answers: the picker says so and takes clicks again.
    EXPECT_TRUE(duitest::RunUntil([&] { return !wnd.IsBusy(); }, 30000));
    EXPECT_TRUE(Toasted(L"试听主播声音失败!"));
    EXPECT_TRUE(DuiLib::IsWindowEnabled(wnd.GetHWND()));
    EXPECT_FALSE(TtsNotices::IsBusy(wnd.GetHWND()));
    EXPECT_EQ(wnd.GetPlayingId(), L"");
    // The answer that comes after all is not played.
    holdDownloads = false;
    ReleaseDownloads();
    EXPECT_EQ(wnd.GetPlayingId(), L"");
    ClickTile(wnd, L"v2", L"btn_use");
  });
  CCataloguePickerWnd::SetBusyLimitMs(60000);
  EXPECT_EQ(chosen, "v2");
}

TEST_F(SelectAnchorWndTest, EmotionsArePreviewedAndChosenThroughTheirPanel) {
  const std::wstring ini = GetConfigDir() + L"config.ini";
  const int before = platform::GetPrivateProfileInt(L"Param", L"weiruantip", 0, ini);
  platform::WritePrivateProfileString(L"Param", L"weiruantip", L"0", ini);
  noticeAnswer = false;
  const std::string chosen = Run("", 1, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 2);
    // Mode 1 marks the voices limited to short texts.
    EXPECT_TRUE(Sub(wnd, wnd.FindTile(L"v1"), L"ctrl_disable_tip")->IsVisible());
    EXPECT_FALSE(Sub(wnd, wnd.FindTile(L"v1"), L"ctrl_hot")->IsVisible());
    ClickTile(wnd, L"v1", L"btn_sel_style");
    DuiLib::CControlUI* panel = FindIn(wnd, L"ver_sel_anchor_style");
    ASSERT_TRUE(panel->IsVisible());
    auto* options = FindIn<DuiLib::CContainerUI>(wnd, L"tile_anchor_style");
    ASSERT_EQ(options->GetCount(), 2);
    EXPECT_TRUE(static_cast<COptionUI*>(options->GetItemAt(0))->IsSelected());

    // The panel's play option: the first emotion's sample.
    auto* play =
        static_cast<COptionUI*>(wnd.GetPaintManager().FindSubControlByName(panel, L"opt_play"));
    Click(wnd, play);
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_TRUE(wnd.IsStylePlaying());
    EXPECT_TRUE(play->IsSelected());
    EXPECT_GE(host.Requests("/voice/v1-0.mp3"), 1u);
    // Another emotion while one plays: its sample follows.
    Click(wnd, options->GetItemAt(1));
    ASSERT_TRUE(WaitIdle(wnd));
    EXPECT_GE(host.Requests("/voice/v1-1.mp3"), 1u);
    EXPECT_TRUE(wnd.IsStylePlaying());
    EXPECT_EQ(reported, (std::vector<std::string>{"v1-s0", "v1-s1"}));

    // The notice refused: the picker stays open with its panel.
    Click(wnd, FindIn(wnd, L"btn_use_ex"));
    EXPECT_EQ(notices_shown, 1);
    EXPECT_TRUE(panel->IsVisible());
    noticeAnswer = true;
    noticeNoMore = true;
    Click(wnd, FindIn(wnd, L"btn_use_ex"));
  });
  EXPECT_EQ(chosen, "v1_v1-s1");
  EXPECT_EQ(notices_shown, 2);
  // Only the voice counts as recently used.
  EXPECT_EQ(RecentAnchors(), std::list<std::string>{"v1"});
  EXPECT_EQ(platform::GetPrivateProfileInt(L"Param", L"weiruantip", 0, ini), 1);
  EXPECT_EQ(QvMediaPlayer::Instance()._media, nullptr);
  platform::WritePrivateProfileString(L"Param", L"weiruantip", std::to_wstring(before), ini);
}

TEST_F(SelectAnchorWndTest, TheRecentlyUsedGroupSurvivesARestart) {
  syncCatalogue = true;
  for (const char* want : {"v3", "v0"}) {
    const std::string chosen = Run("", 0, [&](CSelectAnchorWnd& wnd) {
      SelectRow(wnd, 1);
      if (std::string(want) == "v3") {
        SelectRow(wnd, 2);
        ClickTile(wnd, L"v3", L"btn_sel_style");
        Click(wnd, FindIn(wnd, L"btn_use_ex"));
      } else {
        ClickTile(wnd, L"v0", L"btn_use");
      }
    });
    EXPECT_EQ(chosen.substr(0, 2), want);
  }
  // A new data store over the same files, as the next start of the program has.
  DataMgrSources sources;
  sources.dataDir = folder.Wide("data") + L"/";
  sources.applicationIdDir = folder.Wide("ApplicationId");
  sources.appDataDir = folder.wstr();
  sources.wordFileKey = [] { return std::string(kWordKey); };
  sources.wordFileIv = [] { return std::string(kWordIv); };
  auto restarted = std::make_unique<DataMgr>(sources);
  SetTtsData(restarted.get());
  data.swap(restarted);
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 0);
    EXPECT_EQ(TileIds(wnd), (std::vector<std::wstring>{L"v0", L"v3"}));
  });
}

TEST_F(SelectAnchorWndTest, AnEmptyOrFailedCatalogueShowsTheRetryPage) {
  host.SetCatalogue(PickerCatalogue::kAnchor, Json::Value(Json::arrayValue));
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    EXPECT_EQ(TabOf(wnd), 2);
    host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(2000, 0, 1));
    wnd.GetPaintManager().SendNotify(FindIn(wnd, L"txt_load_fail"), DUI_MSGTYPE_LINK);
    EXPECT_EQ(TabOf(wnd), 0);
    ASSERT_TRUE(duitest::RunUntil([&] { return TabOf(wnd) == 1; }));
    // 2,000 voices in one group.
    SelectRow(wnd, 1);
    EXPECT_EQ(TileIds(wnd).size(), 2000u);
    wnd.GetPaintManager().UpdateLayout();
    ClickTile(wnd, L"v1999", L"btn_use");
  });
  EXPECT_EQ(catalogueRequests, 2);
}

TEST_F(SelectAnchorWndTest, ATilesKeptPictureFollowsEveryChangeOfWhatItShows) {
  holdDownloads = true;
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    // The picker opens on this group; shown again, its tiles are new, not painted yet.
    SelectRow(wnd, 0);
    SelectRow(wnd, 1);
    auto* tile = dynamic_cast<CCatalogueTileUI*>(wnd.FindTile(L"v0"));
    ASSERT_TRUE(tile);
    // The first paint draws the tile straight and keeps no picture; the next keeps one, and
    // the window shows the same either way.
    const RECT at = tile->GetPos();
    const QRect area(at.left, at.top, at.Width(), at.Height());
    const QImage straight = wnd.GetHWND()->grab().toImage().copy(area);
    EXPECT_TRUE(tile->GetPicture().isNull());
    const QImage blitted = wnd.GetHWND()->grab().toImage().copy(area);
    EXPECT_FALSE(tile->GetPicture().isNull());
    EXPECT_EQ(blitted, straight);
    const auto picture = [&] {
      wnd.GetHWND()->repaint();
      return tile->GetPicture().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const struct {
      const char* change;
      std::function<void()> make;
    } cases[] = {
        {"chosen", [&] { ClickTile(wnd, L"v0", L"opt_sel"); }},
        {"its portrait arrives", [&] { ReleaseDownloads(); }},
        {"pointed at",
         [&] {
           DuiLib::TEventUI enter;
           enter.Type = DuiLib::UIEVENT_MOUSEENTER;
           enter.pSender = Sub(wnd, tile, L"btn_use");
           enter.pSender->Event(enter);
         }},
        {"its sample plays",
         [&] {
           holdDownloads = false;
           ClickTile(wnd, L"v0", L"opt_play");
           ASSERT_TRUE(WaitIdle(wnd));
           ASSERT_EQ(wnd.GetPlayingId(), L"v0");
         }},
        {"its sample ends while the group is hidden",
         [&] {
           wnd.GetGroupView()->SetVisible(false);
           QvMediaPlayer::Instance().Stop();
           ASSERT_EQ(wnd.GetPlayingId(), L"");
           wnd.GetGroupView()->SetVisible(true);
         }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.change);
      const QImage before = picture();
      ASSERT_FALSE(before.isNull());
      c.make();
      const QImage after = picture();
      EXPECT_NE(after, before);
      EXPECT_EQ(after, PaintedControls(tile));
    }
  });
}

TEST_F(SelectAnchorWndTest, TilesScrolledAwayAndBackKeepTheirLayoutAndLetTheirPicturesGo) {
  host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(2000, 0, 1));
  holdDownloads = true;
  Run("", 0, [&](CSelectAnchorWnd& wnd) {
    SelectRow(wnd, 1);
    DuiLib::CContainerUI* view = wnd.GetGroupView();
    // A tile's picture is made from its second paint on.
    wnd.GetHWND()->repaint();
    wnd.GetHWND()->repaint();
    auto* first = dynamic_cast<CCatalogueTileUI*>(view->GetItemAt(0));
    ASSERT_TRUE(first);
    const auto layout = [&] {
      std::vector<RECT> rects;
      ShownLayout(first, first->GetPos(), rects);
      return rects;
    };
    const std::vector<RECT> laidOut = layout();
    ASSERT_GT(laidOut.size(), 5u);
    EXPECT_FALSE(first->GetPicture().isNull());

    // Out of sight step by step, then back just below the top.
    for (int y = 40; y <= 1200; y += 40) {
      view->SetScrollPos({0, y});
      wnd.GetHWND()->repaint();
    }
    EXPECT_TRUE(first->GetPicture().isNull());
    view->SetScrollPos({0, 40});
    wnd.GetHWND()->repaint();
    EXPECT_EQ(layout(), laidOut);
    EXPECT_EQ(first->GetPicture().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              PaintedControls(first));
    // A click lands on the control shown where it is.
    DuiLib::CControlUI* use = Sub(wnd, first, L"btn_use");
    const RECT at = use->GetPos();
    EXPECT_EQ(wnd.GetPaintManager().FindControl(
                  DuiLib::POINT{(at.left + at.right) / 2, (at.top + at.bottom) / 2}),
              use);
    // A layout from scratch puts every control where the moves did.
    first->NeedUpdate();
    wnd.GetPaintManager().UpdateLayout();
    EXPECT_EQ(layout(), laidOut);
  });
}

}  // namespace
}  // namespace tts_test
