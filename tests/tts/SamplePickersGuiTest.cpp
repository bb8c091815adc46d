#include "PickerTestSupport.h"
#include "duilib/UIText.h"
#include "platform/FsPath.h"
#include "tts/SelectAudioEffectWnd.h"
#include "tts/SelectBgmWnd.h"
#include "tts/SelectTextTemplateWnd.h"
#include "tts/TextToAudioEditUI.h"
#include "tts/TextToAudioWnd.h"

#include <filesystem>

namespace tts_test {
namespace {

using DuiLib::COptionUI;

template <class W>
W* Open(const std::weak_ptr<ISelectWnd>& picker) {
  return dynamic_cast<W*>(picker.lock().get());
}
CSelectBgmWnd* BgmWnd() { return Open<CSelectBgmWnd>(UIMgr::EditorOpeners().selectBgmWnd); }
CSelectAudioEffectWnd* EffectWnd() {
  return Open<CSelectAudioEffectWnd>(UIMgr::EditorOpeners().selectAudioEffectWnd);
}
CSelectTextTemplateWnd* TemplateWnd() {
  return Open<CSelectTextTemplateWnd>(UIMgr::EditorOpeners().selectTextTemplateWnd);
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int n = 0; n < times; ++n) out += text;
  return out;
}

Json::Value Items(const std::string& prefix, int count) {
  Json::Value items(Json::arrayValue);
  for (int n = 0; n < count; ++n) items.append(standin::PlainItem(prefix + std::to_string(n)));
  return items;
}

class SamplePickersTest : public PickerGuiTest {
 protected:
  void SetUp() override {
    PickerGuiTest::SetUp();
    if (IsSkipped()) return;
    Json::Value music(Json::arrayValue);
    Json::Value pieces = Items("m", 3);
    pieces.append(standin::PlainItem("m9"));  // its file is not on the server
    music.append(standin::CatalogueGroup("mg0", "轻快", pieces));
    music.append(
        standin::CatalogueGroup("{B02CFA7D-5DED-4C37-A8B3-F644E86AB569}", "固定", Items("m", 2)));
    host.SetCatalogue(PickerCatalogue::kBgMusic, music);
    Json::Value effects(Json::arrayValue);
    effects.append(standin::CatalogueGroup("eg0", "掌声", Items("e", 3)));
    host.SetCatalogue(PickerCatalogue::kAudioEffect, effects);
    Json::Value templates(Json::arrayValue);
    Json::Value texts(Json::arrayValue);
    Json::Value shortText = standin::PlainItem("t0");
    shortText["content"] = "短文本";
    texts.append(shortText);
    Json::Value longText = standin::PlainItem("t1");
    longText["content"] = "开头" + Repeat("很长的模板文字，", 25) + "结尾";
    texts.append(longText);
    templates.append(standin::CatalogueGroup("tg0", "节日", texts));
    host.SetCatalogue(PickerCatalogue::kTextTemplate, templates);
  }

  // Runs `during` inside the picker that `open` shows.
  template <class W>
  void RunIn(W* (*find)(), const std::function<void(W&)>& during,
             const std::function<void()>& open) {
    ModalScript script([&, find] {
      W* wnd = find();
      ASSERT_TRUE(wnd);
      EXPECT_TRUE(duitest::RunUntil([&] { return TabOf(*wnd) != 0; }));
      during(*wnd);
      if (find()) find()->ClosePopup(1);
    });
    open();
  }
  bool WaitIdle(CCataloguePickerWnd& wnd) {
    return duitest::RunUntil([&] { return !wnd.IsBusy() && downloads.empty(); });
  }
};

TEST_F(SamplePickersTest, MusicOutsideMode1IsChosenOnlyOnceItsFileIsOnDisk) {
  struct Case {
    int mode;
    bool served;
    std::wstring id;
    bool hasPath;
  };
  for (const Case& c :
       {Case{1, true, L"m1", false}, Case{2, true, L"m1", true}, Case{2, false, L"", false}}) {
    SCOPED_TRACE(c.mode);
    std::wstring id = L"m0";
    std::wstring path;
    std::function<void(CSelectBgmWnd&)> during = [&](CSelectBgmWnd& wnd) {
      // The first group after the recently used one, with its no-music tile first.
      EXPECT_EQ(wnd.GetShownGroupId(), L"mg0");
      ASSERT_EQ(TileIds(wnd).front(), L"NULL");
      const std::wstring piece = c.served ? L"m1" : L"m9";
      ClickTile(wnd, piece.c_str(), L"btn_use");
      if (c.mode == 1) return;
      EXPECT_TRUE(wnd.IsBusy());
      ASSERT_TRUE(WaitIdle(wnd));
      if (!c.served) {
        EXPECT_TRUE(Toasted(L"加载音乐失败!"));
        // The user gives up: nothing was chosen.
        ClickIn(wnd, L"btn_close");
      }
    };
    RunIn<CSelectBgmWnd>(&BgmWnd, during, [&] {
      EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, c.mode, path));
    });
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(!path.empty(), c.hasPath);
    if (c.hasPath) {
      EXPECT_TRUE(std::filesystem::file_size(platform::ToFsPath(path)) > 0);
    }
  }
}

TEST_F(SamplePickersTest, NoMusicAndOwnFilesAreChosenAsTheyAre) {
  // "NULL" marks and chooses the no-music tile; the fixed groups have none.
  std::wstring id = L"NULL";
  std::wstring path;
  RunIn<CSelectBgmWnd>(
      &BgmWnd,
      [&](CSelectBgmWnd& wnd) {
        SelectRow(wnd, 2);
        EXPECT_EQ(TileIds(wnd), (std::vector<std::wstring>{L"m0", L"m1"}));
        SelectRow(wnd, 1);
        DuiLib::CControlUI* none = wnd.FindTile(L"NULL");
        auto* sel = static_cast<COptionUI*>(Sub(wnd, none, L"opt_sel"));
        ASSERT_TRUE(sel->IsSelected());
        sel->Selected(false, false);
        Click(wnd, sel);
      },
      [&] { EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, 2, path)); });
  EXPECT_EQ(id, L"NULL");
  EXPECT_EQ(path, L"");

  // 10 MiB is the most a file of the user's own may weigh.
  for (const std::uint64_t size :
       {CSelectBgmWnd::kMaxOwnMusicBytes + 1, CSelectBgmWnd::kMaxOwnMusicBytes}) {
    ownMusic = store.Wide("own.mp3");
    store.Write("own.mp3", "");
    std::filesystem::resize_file(platform::ToFsPath(ownMusic), size);
    notices.clear();
    id = L"m0";
    RunIn<CSelectBgmWnd>(
        &BgmWnd,
        [&](CSelectBgmWnd& wnd) {
          Click(wnd, FindIn(wnd, L"btn_local_upload_music"));
          const bool tooLarge = size > CSelectBgmWnd::kMaxOwnMusicBytes;
          EXPECT_EQ(Toasted(L"仅支持大小不超过10M的背景音乐!"), tooLarge);
          if (tooLarge) ClickIn(wnd, L"btn_close");
        },
        [&] { EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, 2, path)); });
    const bool accepted = size == CSelectBgmWnd::kMaxOwnMusicBytes;
    EXPECT_EQ(id, accepted ? ownMusic : L"");
    EXPECT_EQ(path, accepted ? ownMusic : L"");
  }
}

// The no-music card is one tile: a click anywhere on it, or Return with the keys on it, chooses
// no music and closes the picker, as a click on its words does; also when no music is the choice
// the picker opened with.
TEST_F(SamplePickersTest, TheNoMusicCardTakesAClickAnywhereOnIt) {
  struct Case {
    const char* where;
    double x, y;  // in the card, from its top left corner, as parts of its size
    bool byKeys;
    const wchar_t* openedWith;
  } cases[] = {
      {"its words", 0.5, 0.1, false, L"m0"},
      {"its middle", 0.5, 0.5, false, L"m0"},
      {"low left", 0.1, 0.9, false, L"m0"},
      {"low right", 0.9, 0.9, false, L"m0"},
      {"Return", 0, 0, true, L"m0"},
      {"its middle, no music chosen already", 0.5, 0.5, false, L"NULL"},
      {"Return, no music chosen already", 0, 0, true, L"NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    std::wstring id = c.openedWith;
    std::wstring path = L"/stale";
    RunIn<CSelectBgmWnd>(
        &BgmWnd,
        [&](CSelectBgmWnd& wnd) {
          DuiLib::CControlUI* card = wnd.FindTile(L"NULL");
          ASSERT_TRUE(card);
          wnd.GetPaintManager().UpdateLayout();
          if (c.byKeys) {
            wnd.GetPaintManager().Navigator().HandKeysTo(card, true);
            ASSERT_EQ(wnd.GetPaintManager().GetFocus(), card);
            duitest::KeyClick(wnd.GetHWND(), Qt::Key_Return);
          } else {
            const DuiLib::RECT& rc = card->GetPos();
            duitest::Click(wnd.GetHWND(), static_cast<int>(rc.left + c.x * rc.Width()),
                           static_cast<int>(rc.top + c.y * rc.Height()));
          }
          EXPECT_TRUE(!wnd.GetHWND() || !wnd.GetHWND()->isVisible()) << "the picker stays";
        },
        [&] { EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, 2, path)); });
    EXPECT_EQ(id, L"NULL");
    EXPECT_EQ(path, L"");
  }
}

// A home folder named with CJK characters and a space, under the locale the client sets: the
// samples are fetched into the store below it and played from there, a fetched piece is chosen
// from there, and the user's own music comes from a folder named so too.
TEST_F(SamplePickersTest, PathsWithCjkCharactersAndSpacesArePlayedAndChosen) {
  const std::string home = "家 目录/";
  store.Write(home + "store/.keep", "");
  ASSERT_TRUE(SetStorePath(store.Wide(home + "store")));
  std::wstring id = L"m0";
  std::wstring path;
  RunIn<CSelectBgmWnd>(
      &BgmWnd,
      [&](CSelectBgmWnd& wnd) {
        ClickTile(wnd, L"m1", L"opt_play");
        ASSERT_TRUE(WaitIdle(wnd));
        EXPECT_EQ(wnd.GetPlayingId(), L"m1");
        EXPECT_TRUE(PlayerPlaysFor(static_cast<IAudioPlaybackCallback*>(&wnd)));
        // The sample fetched a moment ago is the piece itself: chosen without a new download.
        ClickTile(wnd, L"m1", L"btn_use");
        EXPECT_TRUE(downloads.empty());
      },
      [&] { EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, 2, path)); });
  EXPECT_EQ(id, L"m1");
  EXPECT_EQ(path.rfind(store.Wide(home + "store/"), 0), 0u);

  ownMusic = store.Wide(home + "音乐 文件/钢琴 曲.mp3");
  store.Write(home + "音乐 文件/钢琴 曲.mp3", ReadAll(testmedia::Media().mp3));
  id = L"m0";
  RunIn<CSelectBgmWnd>(
      &BgmWnd, [&](CSelectBgmWnd& wnd) { Click(wnd, FindIn(wnd, L"btn_local_upload_music")); },
      [&] { EXPECT_TRUE(UIMgr::Instance().ShowSelectBgmWnd(id, 2, path)); });
  EXPECT_EQ(id, ownMusic);
  EXPECT_EQ(path, ownMusic);
}

TEST_F(SamplePickersTest, EffectsArePreviewedAndTheirTagGoesIntoTheEditor) {
  syncCatalogue = true;
  std::string clip = R"({"text":"你好","anchorId":"xiaoyun"})";
  ModalScript script([&] {
    auto* popup = dynamic_cast<CTextToAudioWnd*>(UIMgr::Instance().GetTextToAudioWnd().get());
    ASSERT_TRUE(popup);
    auto* editor = FindIn<CTextToAudioEditUI>(*popup, L"richedit_text");
    editor->SetSel(2, 2);
    // The effect picker: no tile marked until one is previewed.
    QTimer::singleShot(1, &context, [&] {
      CSelectAudioEffectWnd* wnd = EffectWnd();
      ASSERT_TRUE(wnd);
      // Nothing used yet: the picker opens on the first group with effects.
      EXPECT_FALSE(TileIds(*wnd).empty());
      for (const std::wstring& tile : TileIds(*wnd)) {
        EXPECT_FALSE(
            static_cast<COptionUI*>(Sub(*wnd, wnd->FindTile(tile), L"opt_sel"))->IsSelected());
      }
      ClickTile(*wnd, L"e1", L"opt_play");
      ASSERT_TRUE(WaitIdle(*wnd));
      EXPECT_EQ(wnd->GetPlayingId(), L"e1");
      EXPECT_TRUE(
          static_cast<COptionUI*>(Sub(*wnd, wnd->FindTile(L"e1"), L"opt_sel"))->IsSelected());
      EXPECT_EQ(reported, std::vector<std::string>{"e1"});
      ClickTile(*wnd, L"e1", L"btn_use");
    });
    ClickIn(*popup, L"btn_insert_audio");
    EXPECT_NE(std::wstring(editor->GetText()).find(L"e1"), std::wstring::npos);
    EXPECT_EQ(QvMediaPlayer::Instance()._media, nullptr);

    // The template picker: the long template comes whole, though shown cut.
    QTimer::singleShot(1, &context, [&] {
      CSelectTextTemplateWnd* wnd = TemplateWnd();
      ASSERT_TRUE(wnd);
      SelectRow(*wnd, 1);
      auto* list = FindIn<DuiLib::CListUI>(*wnd, L"list_text");
      ASSERT_EQ(list->GetCount(), 2);
      DuiLib::CControlUI* shortItem = list->GetItemAt(0);
      DuiLib::CControlUI* longItem = list->GetItemAt(1);
      DuiLib::CControlUI* shortText = Sub(*wnd, shortItem, L"text_show_text");
      EXPECT_FALSE(Sub(*wnd, shortItem, L"btn_extend")->IsVisible());
      EXPECT_LE(shortText->GetFixedHeight(), CSelectTextTemplateWnd::kCollapsedTextHeight);
      EXPECT_EQ(shortItem->GetFixedHeight(),
                shortText->GetFixedHeight() + CSelectTextTemplateWnd::kItemChrome);
      DuiLib::CControlUI* extend = Sub(*wnd, longItem, L"btn_extend");
      DuiLib::CControlUI* longText = Sub(*wnd, longItem, L"text_show_text");
      ASSERT_TRUE(extend->IsVisible());
      EXPECT_EQ(longText->GetFixedHeight(), 40);
      Click(*wnd, extend);
      EXPECT_EQ(std::wstring(extend->GetText()), L"收起");
      EXPECT_GT(longText->GetFixedHeight(), 40);
      EXPECT_EQ(longItem->GetFixedHeight(), longText->GetFixedHeight() + 112);
      // The group already shown is left as it is.
      SelectRow(*wnd, 1);
      EXPECT_EQ(std::wstring(extend->GetText()), L"收起");  // still the same item
      Click(*wnd, extend);
      EXPECT_EQ(std::wstring(extend->GetText()), L"展开");
      EXPECT_EQ(longItem->GetFixedHeight(), 152);
      // Chosen with the keys: Tab past the groups to the templates, down to the long one, and
      // Return presses its 选择.
      DuiLib::CPaintManagerUI& pm = wnd->GetPaintManager();
      FindIn(*wnd, L"btn_close")->SetFocus();
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Tab);
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Tab);
      EXPECT_EQ(pm.GetFocus(), shortItem);
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Down);
      EXPECT_EQ(pm.GetFocus(), longItem);
      EXPECT_TRUE(pm.Navigator().IsCueShown());
      duitest::KeyClick(wnd->GetHWND(), Qt::Key_Return);
    });
    ClickIn(*popup, L"btn_sel_text_template");
    const std::wstring text = editor->GetText().GetData();
    EXPECT_NE(text.find(L"开头"), std::wstring::npos);
    EXPECT_NE(text.find(L"结尾"), std::wstring::npos);

    // The voice picker: the chosen voice becomes the pop-up's voice.
    host.SetCatalogue(PickerCatalogue::kAnchor, standin::VoiceCatalogue(4, 0, 1));
    QTimer::singleShot(1, &context, [&] {
      auto* wnd =
          dynamic_cast<CCataloguePickerWnd*>(UIMgr::EditorOpeners().selectAnchorWnd.lock().get());
      ASSERT_TRUE(wnd);
      SelectRow(*wnd, 1);
      ClickTile(*wnd, L"v2", L"btn_use");
    });
    ClickIn(*popup, L"btn_sel_anchor");
    EXPECT_EQ(std::wstring(FindIn(*popup, L"btn_sel_anchor")->GetUserData()), L"v2");
    popup->ClosePopup(1);
  });
  EXPECT_TRUE(UIMgr::Instance().ShowTextToAudioWnd(clip, nullptr));
}

}  // namespace
}  // namespace tts_test
