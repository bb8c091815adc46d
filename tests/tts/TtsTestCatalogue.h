/*
 * Fills a catalogue store with three hand-made answers, for voices, music and sound effects, so
 * that windows can be shown without asking a service. Each answer carries its items in one list
 * and a group that refers to them by id, and an item has to be entered in both.
 */
#pragma once

#include "logic/CatalogueStore.h"

#include <memory>
#include <string>

namespace tts_test {

// A small catalogue: "xiaoyun" (asynchronous family, no styles), "xiaoxiao" (SSML family with
// two styles), "zhiyu" (asynchronous, styled), two pieces of music (one without an address)
// and one sound effect whose address needs escaping.
inline void FillCatalogue(CatalogueStore& store) {
  auto anchors = std::make_shared<GetAnchorInfoMsg>();
  anchors->isSuccess = true;
  auto group = std::make_shared<AnchorGroup>();
  group->id = "g1";
  // Enters the voice in the list and in the group together, then returns the shared object so that
  // styles and emotion can still be set on it.
  const auto voice = [&](const char* id, int type, const char* code, const wchar_t* title) {
    auto info = std::make_shared<AnchorInfo>();
    info->id = id;
    info->isType = type;
    info->code = code;
    info->title = title;
    info->describe = L"温柔女声";
    anchors->infos.push_back(info);
    group->anchorIds.push_back(id);
    return info;
  };
  auto yun = voice("xiaoyun", 0, "xiaoyun", L"小云");
  yun->emotionCode = "gentle";
  yun->degree = "1";
  yun->role = "";
  auto xiao = voice("xiaoxiao", 1, "zh-CN-XiaoxiaoNeural", L"晓晓");
  // Only "s1" has a degree and a role; "s2" leaves both empty to cover a style without them.
  for (auto [id, code, name, degree, role] : {std::tuple{"s1", "cheerful", L"开心", "2", "Girl"},
                                              std::tuple{"s2", "sad", L"悲伤", "", ""}}) {
    auto style = std::make_shared<AnchorStyleInfo>();
    style->id = id;
    style->emotionCode = code;
    style->emotion = name;
    style->degree = degree;
    style->role = role;
    xiao->styles.push_back(style);
  }
  auto zhiyu = voice("zhiyu", 0, "zhiyu", L"知语");
  // The very same style object as the first one of "xiaoxiao", not a copy, so a change through one
  // voice shows in the other.
  zhiyu->styles.push_back(xiao->styles.front());
  anchors->groups.push_back(group);
  store.SetAnchorList(anchors);

  auto music = std::make_shared<GetBgMusicInfoMsg>();
  music->isSuccess = true;
  auto musicGroup = std::make_shared<BgMusicInfoGroup>();
  musicGroup->id = "mg";
  for (auto [id, path] : {std::pair{"m1", "https://cdn.example/m1.mp3"}, std::pair{"m2", ""}}) {
    auto info = std::make_shared<BgMusicInfo>();
    info->id = id;
    info->title = L"轻快";
    info->path = path;
    music->infos.push_back(info);
    musicGroup->itemIds.push_back(id);
  }
  music->groups.push_back(musicGroup);
  store.SetBgMusicList(music);

  auto effects = std::make_shared<GetAudioEffectInfoMsg>();
  effects->isSuccess = true;
  auto effectGroup = std::make_shared<AudioEffectInfoGroup>();
  effectGroup->id = "eg";
  auto effect = std::make_shared<AudioEffectInfo>();
  effect->id = "e1";
  effect->title = L"掌声";
  // The & and the single quotes would break an XML attribute if they were written into it
  // unescaped.
  effect->path = "https://cdn.example/e.mp3?a=1&b='2'";
  effects->infos.push_back(effect);
  effectGroup->itemIds.push_back("e1");
  effects->groups.push_back(effectGroup);
  store.SetAudioEffectList(effects);
}

}  // namespace tts_test
