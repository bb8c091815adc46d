/*
 * Builds sample JSON for voice catalogues, plain items and adverts, as values a caller can put
 * into a reply. VoiceCatalogue makes voices with VoiceItem, deals them into lists and wraps each
 * list with CatalogueGroup; the other builders stand alone. Nothing here keeps state, so equal
 * arguments give equal JSON.
 */
#include "service/MakerCatalogues.h"

namespace standin {

Json::Value CatalogueGroup(const std::string& id, const std::string& title, Json::Value items) {
  Json::Value group;
  group["id"] = id;
  group["title"] = title;
  group["childList"] = std::move(items);
  return group;
}

Json::Value VoiceItem(const std::string& id, int styles) {
  Json::Value voice;
  voice["id"] = id;
  voice["code"] = "zh-CN-" + id + "Neural";
  voice["title"] = "声音 " + id;
  voice["describe"] = "温柔女声";
  voice["path"] = "https://cdn.example/voice/" + id + ".mp3";
  voice["is_hot"] = "1";
  voice["portrait"] = "https://cdn.example/face/" + id + ".png";
  voice["describe2"] = "新闻";
  voice["describe3"] = "广告";
  voice["is_type"] = 1;
  // A voice without styles carries its own emotion fields; one with styles leaves them out and has
  // them in each childList entry instead.
  if (styles <= 0) {
    voice["emotion_code"] = "general";
    voice["role"] = "";
    voice["degree"] = "1";
    return voice;
  }
  Json::Value list(Json::arrayValue);
  for (int n = 0; n < styles; ++n) {
    Json::Value style;
    style["id"] = id + "-s" + std::to_string(n);
    style["emotion_code"] = "cheerful";
    style["emotion"] = "开心";
    style["role"] = "Girl";
    style["degree"] = "1.5";
    style["path"] = "https://cdn.example/voice/" + id + "-" + std::to_string(n) + ".mp3";
    style["is_hot"] = 0;
    style["emotion_img"] = "happy";
    list.append(std::move(style));
  }
  voice["childList"] = std::move(list);
  return voice;
}

Json::Value PlainItem(const std::string& id) {
  Json::Value item;
  item["id"] = id;
  item["title"] = "条目 " + id;
  item["path"] = "https://cdn.example/item/" + id;
  return item;
}

Json::Value VoiceCatalogue(int voices, int stylesPerVoice, int groups) {
  // Starts as an array, so a catalogue without groups is [] and not null.
  Json::Value data(Json::arrayValue);
  // Leaves before groups serves as a vector size and a divisor, where zero or less would fail.
  if (groups <= 0) return data;
  std::vector<Json::Value> lists(groups, Json::Value(Json::arrayValue));
  for (int n = 0; n < voices; ++n) {
    // Voices are dealt round-robin and only odd ones get styles: 5 voices in 2 groups put v0, v2,
    // v4 in g0 and v1, v3 in g1.
    lists[n % groups].append(
        VoiceItem(std::string(1, 'v').append(std::to_string(n)), n % 2 ? stylesPerVoice : 0));
  }
  for (int g = 0; g < groups; ++g) {
    data.append(CatalogueGroup(std::string(1, 'g').append(std::to_string(g)),
                               std::string("分组").append(std::to_string(g)), std::move(lists[g])));
  }
  return data;
}

// SuccessReply adds a "data" member of its own, so in a full reply the adverts sit under
// data.data.
Json::Value AdvertList(Json::Value adverts) {
  Json::Value data;
  data["data"] = std::move(adverts);
  return data;
}

Json::Value Advert(const std::string& id, const std::string& img, const std::string& isRepeat) {
  Json::Value advert;
  advert["id"] = id;
  advert["img"] = img;
  advert["is_click"] = "1";
  advert["click_url"] = "https://example.org/offer/" + id;
  advert["is_repeat"] = isRepeat;
  advert["url_location"] = 1;
  return advert;
}

}  // namespace standin
