#pragma once

#include "logic/CatalogueRecords.h"

#include <json/value.h>

#include <cstdint>
#include <string>

// Readers of the four catalogue replies ({"data": [group, ...]}, each group with its
// "childList" of items). Each fills the message's infos and groups and returns 0, or
// TASK_ERR_DATA with both vectors left empty when "data" is no non-empty array.
int32_t ParseAnchorCatalogue(const Json::Value& reply, GetAnchorInfoMsg& msg);
int32_t ParseBgMusicCatalogue(const Json::Value& reply, GetBgMusicInfoMsg& msg);
int32_t ParseAudioEffectCatalogue(const Json::Value& reply, GetAudioEffectInfoMsg& msg);
int32_t ParseTextTemplateCatalogue(const Json::Value& reply, GetTextTemplateInfoMsg& msg);

// "h:m:s:hh" (1 to 4 pieces, the last one hundredths) in milliseconds; 0 for anything else,
// including a length that is negative or beyond 32 bits.
int32_t ParseBgMusicDuration(const std::string& duration);
// A template's text as shown: "\n" pairs become line ends, the markup brackets go.
std::wstring CleanTemplateContent(const std::string& content);

// A member as text the way every catalogue field is read: numbers as their text, booleans as
// "true"/"false", anything else absent as "".
std::string CatalogueText(const Json::Value& object, const char* key);
