#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

class CatalogueStore;

// The speech requests of the text-to-speech editors as JSON, apart from any window: the voice
// and music keys, the parameter object of the page's three request modes and of the dubbing
// pop-up, the extra object that travels back with the result, and the temporary file a
// preview plays.

// What the settings controls hold when a request is built.
struct TtsVoiceSettings {
  std::string voiceId;  // catalogue id, optionally "_" and a style id
  int volume = 5;
  int speed = 10;
  int pitch = 5;
  bool wav = false;
  // "NULL" for no music, a local audio file, or a catalogue music id.
  std::wstring music = L"NULL";
  int musicVolume = 1;
  std::wstring textDelay = L"0";
  std::wstring musicDelay = L"0";
};

// Request modes of the page: 0 conversion, 1 full or file preview, 2 short preview.
enum TtsRequestMode { kTtsConvert = 0, kTtsPreview = 1, kTtsShortPreview = 2 };

// The keys every media job carries (the page base adds them for pages).
struct TtsCommonKeys {
  std::string ffmpegPath;
  std::string channel;
  std::string subChannel;
  std::string loginToken;
  std::string userId;
  std::string deviceId;
};
// The process's own: plug-in folder, application data and the logged-in user.
TtsCommonKeys CurrentCommonKeys();

// The voice keys: "voice" ("device" when the catalogue lacks the voice), "anchorType" and the
// style keys when it has it, then the three voice values.
void FillVoiceKeys(Json::Value& params, const TtsVoiceSettings& settings,
                   const CatalogueStore& catalogue);

// The music keys of the page: "bg_music_file_path" for an existing local file, "bg_music"
// for a catalogue id with an address, "bg_music_voice", "text_delay" and, when music was
// written, "bg_delay".
void FillMusicKeys(Json::Value& params, const TtsVoiceSettings& settings,
                   const CatalogueStore& catalogue,
                   const std::function<bool(const std::wstring&)>& fileExists);

// A request of the page: its parameter object (without the page base's common keys) and the
// extra object. `output` is the conversion's path; previews name their temporary file here.
struct TtsPageRequest {
  int funcType = 0;
  Json::Value params;
  Json::Value extra;
  std::vector<std::string> effectIds;
};
TtsPageRequest BuildPageRequest(TtsRequestMode mode, const std::wstring& text,
                                const std::wstring& plainFileText, const std::string& fileId,
                                int pageIndex, const TtsVoiceSettings& settings,
                                const CatalogueStore& catalogue,
                                const std::function<bool(const std::wstring&)>& fileExists,
                                const std::wstring& conversionOutput);

// A request of the dubbing pop-up: an mp3 in the store's temporary folder, named by the request
// and by its kind, so a preview never plays the file its conversion writes.
struct TtsClipRequest {
  int funcType = 0;
  Json::Value params;
  Json::Value extra;
  std::vector<std::string> effectIds;
};
TtsClipRequest BuildClipRequest(const std::wstring& text, bool preview,
                                const TtsVoiceSettings& settings, const CatalogueStore& catalogue,
                                const TtsCommonKeys& common);

// The temporary file of a request: the store's "Temp" folder, the MD5 of the key, the
// extension.
std::wstring TtsTempFilePath(const std::string& key, const std::wstring& extension);

// The editor text as the synthesis reads it: trimmed, XML-escaped, converted to the voice's
// dialect; the effect ids met are appended.
std::string ConvertEditorTextToSsml(const std::wstring& text, const std::string& voiceId,
                                    const CatalogueStore& catalogue,
                                    std::vector<std::string>& effectIds);
