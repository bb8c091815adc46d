#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// The catalogue, advert and client URL routes of the maker's service and the shapes of their
// "data", for the local service, the tests and the benchmarks.
namespace standin {

inline constexpr char kVoiceCataloguePath[] = "home/voice-template-new";
inline constexpr char kBgMusicCataloguePath[] = "home/bg-music";
inline constexpr char kTextTemplateCataloguePath[] = "home/text-template";
inline constexpr char kAudioEffectCataloguePath[] = "home/Acoustics";
inline constexpr char kSideAdvertPath[] = "client/get-side-info";
inline constexpr char kAlertAdvertPath[] = "client/get-alert-info";
inline constexpr char kUrlConfigPath[] = "mine/url-config";

// One catalogue group: {"id", "title", "childList": items}.
Json::Value CatalogueGroup(const std::string& id, const std::string& title, Json::Value items);
// A voice item; with styles > 0 it carries a "childList" of that many styles ("<id>-s<n>").
Json::Value VoiceItem(const std::string& id, int styles);
// A plain item ("id", "title", "path") for music, effects and templates.
Json::Value PlainItem(const std::string& id);
// "data" of a voice catalogue: `voices` voices spread over `groups` groups, ids "v<n>".
Json::Value VoiceCatalogue(int voices, int stylesPerVoice, int groups);
// "data" of an advert reply: {"data": [adverts]}.
Json::Value AdvertList(Json::Value adverts);
Json::Value Advert(const std::string& id, const std::string& img, const std::string& isRepeat);

}  // namespace standin
