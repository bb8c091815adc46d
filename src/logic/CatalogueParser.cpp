/*
 * Turns the service's JSON catalogues into the records and groups the editors use. The public
 * parse functions differ only in message type and log name: they run ParseCatalogue, which walks
 * the groups and their items and lets overload resolution pick the FillGroup and FillItem for the
 * types. Each item of a group that is kept adds an entry to that group's id list, while a record
 * is made only for the first listing of an id across the whole reply. Field texts pass through
 * CatalogueText, so a missing member reads as empty instead of failing.
 */
#include "logic/CatalogueParser.h"

#include "base/CommonHelper.h"
#include "base/JsonHelper.h"
#include "base/Logger.h"
#include "platform/Unicode.h"

#include <cstdint>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace {

std::wstring Wide(const Json::Value& object, const char* key) {
  return platform::Utf8ToWideString(CatalogueText(object, key));
}

// A missing member counts as set: only an explicit "0" clears the badge.
bool FlagUnlessZero(const Json::Value& object, const char* key) {
  return CatalogueText(object, key) != "0";
}

// Gives a shared null for a missing member or a non-object, so callers can go straight to isArray
// without a check of their own. Otherwise the reference points into object and must not outlive
// it.
const Json::Value& Member(const Json::Value& object, const char* key) {
  static const Json::Value kNull;
  if (!object.isObject()) return kNull;
  const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
  return found ? *found : kNull;
}

void FillGroup(const Json::Value& json, AnchorGroup& group) {
  group.id = CatalogueText(json, "id");
  group.title = Wide(json, "title");
  group.isNew = FlagUnlessZero(json, "is_new");
}
void FillGroup(const Json::Value& json, CatalogueItemGroup& group) {
  group.id = CatalogueText(json, "id");
  group.title = Wide(json, "title");
}

void FillItem(const Json::Value& json, AnchorInfo& info) {
  info.code = CatalogueText(json, "code");
  info.title = Wide(json, "title");
  info.describe = Wide(json, "describe");
  info.path = CatalogueText(json, "path");
  info.isHot = FlagUnlessZero(json, "is_hot");
  info.portrait = CatalogueText(json, "portrait");
  info.describe2 = Wide(json, "describe2");
  info.describe3 = Wide(json, "describe3");
  info.isType = CatalogueText(json, "is_type") == "1" ? 1 : 0;
  const Json::Value& styles = Member(json, "childList");
  // A voice with styles carries emotion, role and degree in them; the return below leaves the
  // voice's own three fields unset. A missing or empty list falls through to those fields.
  if (styles.isArray() && !styles.empty()) {
    info.styles.reserve(styles.size());
    for (const Json::Value& styleJson : styles) {
      auto style = std::make_shared<AnchorStyleInfo>();
      style->id = CatalogueText(styleJson, "id");
      style->emotionCode = CatalogueText(styleJson, "emotion_code");
      style->emotion = Wide(styleJson, "emotion");
      style->role = CatalogueText(styleJson, "role");
      style->degree = CatalogueText(styleJson, "degree");
      style->path = CatalogueText(styleJson, "path");
      style->isHot = FlagUnlessZero(styleJson, "is_hot");
      style->faceImage = "SelectAnchorWnd/face/" + CatalogueText(styleJson, "emotion_img") + ".png";
      info.styles.push_back(std::move(style));
    }
    return;
  }
  info.emotionCode = CatalogueText(json, "emotion_code");
  info.role = CatalogueText(json, "role");
  info.degree = CatalogueText(json, "degree");
}
void FillItem(const Json::Value& json, BgMusicInfo& info) {
  info.title = Wide(json, "title");
  info.path = CatalogueText(json, "path");
  info.duration = ParseBgMusicDuration(CatalogueText(json, "duration"));
}
void FillItem(const Json::Value& json, AudioEffectInfo& info) {
  info.title = Wide(json, "title");
  info.path = CatalogueText(json, "path");
}
void FillItem(const Json::Value& json, TextTemplateInfo& info) {
  info.title = Wide(json, "title");
  info.content = CleanTemplateContent(CatalogueText(json, "content"));
}

template <class Msg>
int32_t ParseCatalogue(const Json::Value& reply, Msg& msg, const wchar_t* name) {
  using Info = typename Msg::InfoType;
  using Group = typename Msg::GroupType;
  // Cleared first so that a refusal leaves nothing from an earlier use of the message.
  msg.infos.clear();
  msg.groups.clear();
  const Json::Value& data = Member(reply, "data");
  if (!data.isArray() || data.empty()) {
    LOG_ERROR(L"%ls: reply \"data\" is no non-empty list; the catalogue is refused", name);
    return TASK_ERR_DATA;
  }
  std::unordered_set<std::string> seen;
  std::size_t skippedGroups = 0, itemsWithoutId = 0, repeats = 0;
  for (const Json::Value& groupJson : data) {
    const Json::Value& children = Member(groupJson, "childList");
    if (!children.isArray() || children.empty()) {
      ++skippedGroups;
      continue;
    }
    auto group = std::make_shared<Group>();
    FillGroup(groupJson, *group);
    auto& ids = GroupItemIds(*group);
    for (const Json::Value& itemJson : children) {
      std::string id = CatalogueText(itemJson, "id");
      if (id.empty()) ++itemsWithoutId;
      // The id is listed before the repeat test, so each group keeps its full list. With groups
      // [a, b] and [b, c], infos holds a, b, c and both groups list b; the record of b is filled
      // from the first group.
      ids.push_back(id);
      if (!seen.insert(id).second) {
        ++repeats;
        continue;
      }
      auto info = std::make_shared<Info>();
      // Moved only now: the group's list and seen already hold their own copies.
      info->id = std::move(id);
      FillItem(itemJson, *info);
      msg.infos.push_back(std::move(info));
    }
    msg.groups.push_back(std::move(group));
  }
  if (skippedGroups || itemsWithoutId) {
    LOG_WARN(L"%ls: %zu group(s) without items left out, %zu item(s) without an id", name,
             skippedGroups, itemsWithoutId);
  }
  if (repeats) LOG_DEBUG(L"%ls: %zu repeated listing(s) share one record", name, repeats);
  return 0;
}

}  // namespace

std::string CatalogueText(const Json::Value& object, const char* key) {
  return JsonGetString(object, key, "");
}

int32_t ParseAnchorCatalogue(const Json::Value& reply, GetAnchorInfoMsg& msg) {
  return ParseCatalogue(reply, msg, L"GetAnchorList");
}
int32_t ParseBgMusicCatalogue(const Json::Value& reply, GetBgMusicInfoMsg& msg) {
  return ParseCatalogue(reply, msg, L"GetBgMusicList");
}
int32_t ParseAudioEffectCatalogue(const Json::Value& reply, GetAudioEffectInfoMsg& msg) {
  return ParseCatalogue(reply, msg, L"GetAudioEffectList");
}
int32_t ParseTextTemplateCatalogue(const Json::Value& reply, GetTextTemplateInfoMsg& msg) {
  return ParseCatalogue(reply, msg, L"GetTextTemplateList");
}

int32_t ParseBgMusicDuration(const std::string& duration) {
  std::vector<std::string> pieces;
  SplitStringA(duration, pieces, ":");
  static constexpr int64_t kScale[] = {3600000, 60000, 1000, 10};
  if (pieces.empty() || pieces.size() > 4) return 0;
  int64_t total = 0;
  // Aligns the pieces to the right end of kScale. "3:50" has two pieces, so first is 2 and the sum
  // is 3 * 1000 + 50 * 10 = 3500 ms; "1:02:03:50" starts at the hours and gives 3723500.
  const std::size_t first = 4 - pieces.size();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Read as atoi reads, but a piece past the 32-bit range is no length at all.
    const long long piece = std::strtoll(pieces[i].c_str(), nullptr, 10);
    // strtoll stops at its own limits on overflow, so an overlong number still fails this test;
    // text without leading digits counts as 0.
    if (piece < INT32_MIN || piece > INT32_MAX) return 0;
    // Cannot overflow: a 32-bit piece times 3600000 stays below 8e15, far inside 64 bits, and at
    // most four are added.
    total += piece * kScale[first + i];
  }
  // A length the 32-bit field cannot hold, or a negative one, is refused like unreadable text.
  if (total < 0 || total > INT32_MAX) return 0;
  return static_cast<int32_t>(total);
}

std::wstring CleanTemplateContent(const std::string& content) {
  std::wstring text = platform::Utf8ToWideString(content);
  // Matches the two characters backslash and n; real line ends already in the text pass through.
  ReplaceAllW(text, L"\\n", L"\n");
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c != L'[' && c != L']' && c != L'<' && c != L'>') out.push_back(c);
  }
  return out;
}
