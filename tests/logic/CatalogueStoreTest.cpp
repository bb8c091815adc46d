/*
 * Checks the store that keeps the catalogues in memory and a recently used group for each, saved
 * in an ini file. Catalogue builds a message, a Set call takes it and rebuilds the recent group
 * from the saved ids, and an AddRecentUse call changes that group at once. The file follows later,
 * when the event loop turns or the store is destroyed, so the tests either go through Stored,
 * which turns the loop, or let the store leave its scope before reading. A second store on the
 * same path plays the program's next start.
 */
#include "logic/CatalogueStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <sstream>

#include "platform/IniFile.h"
#include "platform/Unicode.h"
#include "support/TempFolder.h"

namespace {

// Builds a message with one group, "g1", listing the ids in the order given. Each id gets a record
// of its own even when it repeats, which lets a test make two records with the same id.
template <class Msg>
std::shared_ptr<Msg> Catalogue(const std::vector<std::string>& ids, bool success = true) {
  auto msg = std::make_shared<Msg>();
  msg->isSuccess = success;
  auto group = std::make_shared<typename Msg::GroupType>();
  group->id = "g1";
  for (const auto& id : ids) {
    auto info = std::make_shared<typename Msg::InfoType>();
    info->id = id;
    msg->infos.push_back(info);
    // Voice groups keep their ids in a member of another name than the other catalogues' groups,
    // so the choice has to be made at compile time for both kinds to build.
    if constexpr (std::is_same_v<Msg, GetAnchorInfoMsg>) {
      group->anchorIds.push_back(id);
    } else {
      group->itemIds.push_back(id);
    }
  }
  msg->groups.push_back(group);
  return msg;
}

// GoogleTest makes a new fixture for each test, so the ini file of one test is not seen by the
// next.
class CatalogueStoreTest : public ::testing::Test {
 protected:
  std::wstring Path() const { return platform::Utf8ToWideString(_folder.str() + "/cfg.ini"); }
  void Store(const std::string& key, const std::string& value) {
    ASSERT_TRUE(platform::WritePrivateProfileString(L"param", platform::Utf8ToWideString(key),
                                                    platform::Utf8ToWideString(value), Path()));
  }
  // What the file holds once the loop has turned (the end of a batch of changes).
  std::string Stored(const std::string& key) const {
    // Delivers the events already posted, the store's pending write among them; without it the
    // file would still show the state before the last changes.
    QCoreApplication::sendPostedEvents();
    // The default text tells a key that was never written from one written empty.
    return platform::WideToUtf8String(platform::GetPrivateProfileString(
        L"param", platform::Utf8ToWideString(key), L"<none>", 3000, Path()));
  }
  std::list<std::string> RecentAnchors(const CatalogueStore& store) const {
    const auto group = store.GetAnchorGroup(GetRecentUseGroupId());
    // A missing group gives a marker and not an empty list, so a test expecting an empty group
    // fails when there is no group at all.
    return group ? group->anchorIds : std::list<std::string>{"<no group>"};
  }

  testing_support::TempFolder _folder;
};

TEST_F(CatalogueStoreTest, RecentGroupIsRebuiltFromTheFileAndKeptLast) {
  // Of the saved ids only "gone" has no voice and is dropped. The repeated "a" stays, and "vox_2"
  // stays under its full id because its part before the suffix names the voice "vox".
  Store("recentuseanchor", "a,a,gone,vox_2,b");
  CatalogueStore store(Path());
  store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"a", "b", "vox"}));
  ASSERT_EQ(store.GetAnchorGroups().size(), 2u);
  const auto& recent = *store.GetAnchorGroups().back();
  EXPECT_EQ(recent.id, GetRecentUseGroupId());
  EXPECT_EQ(recent.title, L"最近使用");
  EXPECT_FALSE(recent.isNew);
  EXPECT_EQ(recent.anchorIds, (std::list<std::string>{"a", "a", "vox_2", "b"}));
  EXPECT_EQ(store.GetAnchorInfo("vox_2")->id, "vox");

  // An id already in the group moves to the front and is not added again, so the group still has
  // four entries.
  store.AddRecentUseAnchor("b");
  EXPECT_EQ(RecentAnchors(store), (std::list<std::string>{"b", "a", "a", "vox_2"}));
  EXPECT_EQ(Stored("recentuseanchor"), "b,a,a,vox_2");
}

TEST_F(CatalogueStoreTest, ListsSurviveARestartAndStopAtFifty) {
  std::vector<std::string> ids;
  for (int n = 0; n < 60; ++n) ids.push_back("id" + std::to_string(n));
  {
    // The inner scope matters: the store's end writes the pending list, which the restarted store
    // then reads.
    CatalogueStore store(Path());
    store.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>(ids));
    // Uses id0 to id50, one more than the list holds; newest first, that leaves id50 down to id1.
    for (int n = 0; n < 51; ++n) store.AddRecentUseBgMusic(ids[n]);
    store.AddRecentUseBgMusic("id50");  // already first: same order
  }
  CatalogueStore restarted(Path());
  restarted.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>(ids));
  const auto& recent = restarted.GetBgMusicGroups().back()->itemIds;
  ASSERT_EQ(recent.size(), 50u);
  EXPECT_EQ(recent.front(), "id50");
  EXPECT_EQ(recent.back(), "id1");  // id0, the oldest, went
}

TEST_F(CatalogueStoreTest, ChangesMadeInOneTurnOfTheLoopAreWrittenOnce) {
  std::vector<std::string> ids;
  for (int n = 0; n < 60; ++n) ids.push_back("id" + std::to_string(n));
  // Declared before the stores, as a store still calls the writer while it is being destroyed.
  std::vector<std::wstring> writes;
  const auto counting = [&](const std::wstring& key, const std::wstring& value) {
    writes.push_back(key);
    // The write really happens and its result is passed on, so the file can be checked along with
    // the count.
    return platform::WritePrivateProfileString(L"param", key, value, Path());
  };
  {
    CatalogueStore store(Path(), counting);
    store.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>(ids));
    store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"a", "b"}));
    for (int n = 0; n < 51; ++n) store.AddRecentUseBgMusic(ids[n]);
    store.AddRecentUseAnchor("a");
    store.AddRecentUseAnchor("b");
    // The group is up to date at once; the file waits for the batch to end.
    EXPECT_EQ(RecentAnchors(store), (std::list<std::string>{"b", "a"}));
    EXPECT_TRUE(writes.empty());
    QCoreApplication::sendPostedEvents();
    // The 53 uses above give one write for each changed key. The voices' key comes first although
    // the music was used first, so the order is not that of use.
    EXPECT_EQ(writes, (std::vector<std::wstring>{L"recentuseanchor", L"recentusebgmusic"}));
    EXPECT_EQ(Stored("recentuseanchor"), "b,a");
    // With nothing changed since the last write, another turn of the loop adds none.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(writes.size(), 2u);

    // A change the loop never got to is written when the store goes (the program's exit).
    store.AddRecentUseAnchor("a");
    EXPECT_EQ(writes.size(), 2u);
  }
  EXPECT_EQ(writes.size(), 3u);
  EXPECT_EQ(Stored("recentuseanchor"), "a,b");
  // A catalogue stored again reads what was used, written or not.
  CatalogueStore restarted(Path(), counting);
  restarted.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>(ids));
  // id7 is already in the saved list of 50, so it moves to the front and the size stays the same.
  // The loop does not turn before the catalogue is set again, so the file still has id50 first at
  // that moment.
  restarted.AddRecentUseBgMusic("id7");
  restarted.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>(ids));
  const auto& recent = restarted.GetBgMusicGroups().back()->itemIds;
  ASSERT_EQ(recent.size(), 50u);
  EXPECT_EQ(recent.front(), "id7");
}

TEST_F(CatalogueStoreTest, EachCatalogueKeepsItsOwnKey) {
  CatalogueStore store(Path());
  store.SetAudioEffectList(Catalogue<GetAudioEffectInfoMsg>({"e1"}));
  store.SetTextTemplateList(Catalogue<GetTextTemplateInfoMsg>({"t1"}));
  store.AddRecentUseAudioEffect("e1");
  store.AddRecentUseTextTemplate("t1");
  store.AddRecentUseAnchor("a1");  // no voice list yet: nothing happens
  store.AddRecentUseBgMusic("m1");
  EXPECT_EQ(Stored("recentuseaudioeffect"), "e1");
  EXPECT_EQ(Stored("recentusetexttemplate"), "t1");
  EXPECT_EQ(Stored("recentuseanchor"), "<none>");
  EXPECT_EQ(Stored("recentusebgmusic"), "<none>");
  // Template groups are looked up by a wide id, voice groups by a narrow one, hence the
  // conversion.
  const auto recent = store.GetTextTemplateGroup(platform::Utf8ToWideString(GetRecentUseGroupId()));
  ASSERT_TRUE(recent);
  EXPECT_EQ(recent->itemIds, std::list<std::string>{"t1"});
}

// Both a message marked as failed and a null one are ignored: the voices stay, and so does the
// recent group built on them.
TEST_F(CatalogueStoreTest, AFailedMessageKeepsTheLastGoodCatalogue) {
  CatalogueStore store(Path());
  store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"a"}));
  store.AddRecentUseAnchor("a");
  store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"other"}, false));
  store.SetAnchorList(nullptr);
  ASSERT_TRUE(store.GetAnchorInfo("a"));
  EXPECT_EQ(RecentAnchors(store), std::list<std::string>{"a"});
}

TEST_F(CatalogueStoreTest, CorruptOrEmptyFileGivesAnEmptyGroupAndIsRepairedOnTheNextUse) {
  {
    std::ofstream out(platform::WideToUtf8String(Path()), std::ios::binary);
    // A broken section line and stray bytes come before a proper section whose value is only
    // commas; the empty pieces between commas must not become ids.
    out << "\xff\xfe garbage [param\nrecentuseanchor\n=,,,\x01\x02\n[param]\nrecentuseanchor=,,\n";
  }
  CatalogueStore store(Path());
  store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"a"}));
  EXPECT_TRUE(RecentAnchors(store).empty());
  store.AddRecentUseAnchor("a");
  // Reading through Stored also turns the loop, so the file is written before the second store
  // opens it, although the first is still alive.
  EXPECT_EQ(Stored("recentuseanchor"), "a");
  CatalogueStore restarted(Path());
  restarted.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"a"}));
  EXPECT_EQ(RecentAnchors(restarted), std::list<std::string>{"a"});
}

TEST_F(CatalogueStoreTest, LookupsFollowTheirOwnIdRules) {
  CatalogueStore store(Path());
  auto msg = Catalogue<GetAnchorInfoMsg>({"vox", "plain"});
  auto style = std::make_shared<AnchorStyleInfo>();
  style->id = "s1";
  style->emotionCode = "happy";
  style->emotion = L"开心";
  msg->infos[0]->styles.push_back(style);
  store.SetAnchorList(msg);
  EXPECT_EQ(store.GetAnchorStyleInfo("vox", "s1"), style);
  // The suffix rule that finds "vox" for "vox_2" in the voice lookup does not hold for the style
  // lookup, which wants the exact voice id.
  EXPECT_EQ(store.GetAnchorStyleInfo("vox_2", "s1"), nullptr);
  EXPECT_EQ(store.GetAnchorStyleEmotionCode("vox", "s1"), "happy");
  EXPECT_EQ(store.GetAnchorStyleEmotion("vox", "s1"), L"开心");
  // The text lookups give an empty string for an unknown style, so callers need no null check,
  // unlike with the record lookups.
  EXPECT_EQ(store.GetAnchorStyleEmotionCode("vox", "s9"), "");
  EXPECT_EQ(store.GetAnchorStyleEmotion("plain", "s1"), L"");
  EXPECT_EQ(store.GetAnchorInfo("missing"), nullptr);
  // The store hands out the message's own group object and no copy, so a change made through one
  // pointer is seen through the other.
  EXPECT_EQ(store.GetAnchorGroup("g1"), msg->groups[0]);
  // Records handed out outlive a later replacement.
  auto held = store.GetAnchorInfo("vox");
  store.SetAnchorList(Catalogue<GetAnchorInfoMsg>({"new"}));
  EXPECT_EQ(held->styles.size(), 1u);
  EXPECT_EQ(store.GetAnchorInfo("vox"), nullptr);
}

TEST_F(CatalogueStoreTest, AGroupsRecordsAreFoundInOnePassByTheSameRulesAsOneByOne) {
  CatalogueStore store(Path());
  // Two separate records share the id "vox", which the last check of this test relies on.
  auto voices = Catalogue<GetAnchorInfoMsg>({"vox", "plain", "vox"});
  store.SetAnchorList(voices);
  store.SetBgMusicList(Catalogue<GetBgMusicInfoMsg>({"m1", "m_2"}));
  // Generic because voice and music records are different types; both have an id.
  const auto ids = [](const auto& records) {
    std::vector<std::string> found;
    for (const auto& record : records) found.push_back(record->id);
    return found;
  };
  struct Case {
    std::list<std::string> asked;
    std::vector<std::string> voices;
    std::vector<std::string> music;
  };
  const Case cases[] = {
      {{}, {}, {}},
      // Order of the group, repeats kept, unknown ids left out.
      {{"plain", "missing", "vox", "plain"}, {"plain", "vox", "plain"}, {}},
      // The suffix rule is the voices' only: "m_2" is a whole music id.
      {{"vox_2", "m_2", "m1"}, {"vox"}, {"m_2", "m1"}},
      // A group in catalogue order, walking on to a later record of an id found before.
      {{"vox", "plain", "vox_1"}, {"vox", "plain", "vox"}, {}},
  };
  for (const Case& c : cases) {
    const auto foundVoices = store.GetAnchorInfos(c.asked);
    EXPECT_EQ(ids(foundVoices), c.voices);
    // Compares the pointers, so the pass over the group must find the very record the single
    // lookup finds, not just one with an equal id.
    for (const auto& voice : foundVoices) EXPECT_EQ(voice, store.GetAnchorInfo(voice->id));
    EXPECT_EQ(ids(store.GetBgMusicInfos(c.asked)), c.music);
  }
  // Of two records with one id the first wins, as in the lookup of one.
  EXPECT_EQ(store.GetAnchorInfos({"vox"}).front(), voices->infos[0]);
}

}  // namespace
