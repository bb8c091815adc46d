#pragma once

#include "logic/BaseMsg.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

// The service's catalogues as the editors see them. Narrow texts are the service's UTF-8 as
// sent; wide texts are converted from it. Records are shared and never changed once a message
// carrying them has been posted.

struct AnchorStyleInfo {
  std::string id;
  std::string emotionCode;
  std::wstring emotion;
  std::string role;
  std::string degree;
  std::string path;
  std::string faceImage;
  bool isHot = false;
};

struct AnchorInfo {
  std::string id;
  int32_t isType = 0;
  std::string code;
  std::wstring title;
  std::wstring describe;
  std::string path;
  std::wstring describe2;
  std::wstring describe3;
  std::string portrait;
  // Only for a voice without styles.
  std::string emotionCode;
  std::string role;
  std::string degree;
  bool isHot = false;
  std::vector<std::shared_ptr<AnchorStyleInfo>> styles;
};

struct AnchorGroup {
  std::string id;
  bool isNew = false;
  std::wstring title;
  // An id may repeat, within a group and across groups.
  std::list<std::string> anchorIds;
};

// The layout the three item catalogues share for their groups.
struct CatalogueItemGroup {
  std::string id;
  std::wstring title;
  std::list<std::string> itemIds;
};
struct BgMusicInfoGroup : CatalogueItemGroup {};
inline std::list<std::string>& GroupItemIds(AnchorGroup& group) { return group.anchorIds; }
inline std::list<std::string>& GroupItemIds(CatalogueItemGroup& group) { return group.itemIds; }
struct AudioEffectInfoGroup : CatalogueItemGroup {};
struct TextTemplateGroup : CatalogueItemGroup {};

struct BgMusicInfo {
  std::string id;
  std::wstring title;
  std::string path;
  int32_t duration = 0;  // milliseconds
};

struct AudioEffectInfo {
  std::string id;
  std::wstring title;
  std::string path;
};

struct TextTemplateInfo {
  std::string id;
  std::wstring title;
  std::wstring content;
};

// A catalogue result: both vectors stay empty unless isSuccess; every id a group lists has its
// one record in infos.
template <class Info, class Group>
struct CatalogueMsg : BaseMsg {
  using InfoType = Info;
  using GroupType = Group;
  std::vector<std::shared_ptr<Info>> infos;
  std::vector<std::shared_ptr<Group>> groups;
  // Why the catalogue could not be had, as the user reads it; empty on success.
  std::wstring reason;
};
struct GetAnchorInfoMsg : CatalogueMsg<AnchorInfo, AnchorGroup> {};
struct GetBgMusicInfoMsg : CatalogueMsg<BgMusicInfo, BgMusicInfoGroup> {};
struct GetAudioEffectInfoMsg : CatalogueMsg<AudioEffectInfo, AudioEffectInfoGroup> {};
struct GetTextTemplateInfoMsg : CatalogueMsg<TextTemplateInfo, TextTemplateGroup> {};

// The side advert (MSG_GET_CLIENT_ADV2) and the alert advert (MSG_GET_CLIENT_ADV3).
struct GetClientAdv2Msg : BaseMsg {
  std::string advId;
  std::wstring imagePath;
  std::string clickUrl;
  int32_t width = 0;
  int32_t height = 0;
  int32_t urlLocation = 1;
};
