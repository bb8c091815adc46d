/*
 * Builds the JSON requests for speech synthesis from the editor text, the voice settings and the
 * catalogue. Both builders first convert the text to SSML, collecting effect ids on the way, then
 * add voice, format and sound keys. The preview and pop-up output names are hashed from the
 * parameters gathered so far, so the order in which keys are written matters. Parameters go to the
 * job, while the extra object carries what the receiver needs to recognise the result.
 */
#include "tts/TtsRequestBuilder.h"

#include "base/AppPaths.h"
#include "base/CommonHelper.h"
#include "base/Encoding.h"
#include "base/FFmpegPlugin.h"
#include "base/JsonHelper.h"
#include "base/Md5.h"
#include "base/TextUtil.h"
#include "logic/CatalogueStore.h"
#include "logic/DataMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"
#include "platform/Unicode.h"
#include "tts/SpeechMarkup.h"
#include "tts/TtsDataSource.h"

namespace {

// The conversion's view of the catalogues.
class StoreSsmlCatalog : public ISsmlCatalog {
 public:
  // Keeps only a reference, so the store must outlive this adapter; here it lives for a single
  // conversion call.
  explicit StoreSsmlCatalog(const CatalogueStore& store) : _store(store) {}
  bool FindAnchorType(const std::string& voiceId, int& isType) const override {
    const auto info = _store.GetAnchorInfo(voiceId);
    // On an unknown id the output argument is left untouched, so callers must look at the return
    // value first.
    if (!info) return false;
    isType = info->isType;
    return true;
  }
  bool FindAudioEffectPath(const std::string& effectId, std::string& path) const override {
    const auto info = _store.GetAudioEffectInfo(effectId);
    if (!info) return false;
    path = info->path;
    return true;
  }

 private:
  const CatalogueStore& _store;
};

std::vector<std::string> SplitVoiceId(const std::string& voiceId) {
  std::vector<std::string> parts;
  SplitStringA(voiceId, parts, "_");
  return parts;
}

}  // namespace

TtsCommonKeys CurrentCommonKeys() {
  TtsCommonKeys keys;
  keys.ffmpegPath = WideToUtf8(GetFFmpegInstallPath());
  // Without application data the channel and device keys simply stay empty.
  if (const auto data = TtsData().GetApplicationData()) {
    keys.channel = data->channel;
    keys.subChannel = data->subChannel;
    keys.deviceId = data->deviceId;
  }
  keys.loginToken = UserInfoMgr::Instance().GetLoginToken();
  keys.userId = UserInfoMgr::Instance().GetUserId();
  return keys;
}

void FillVoiceKeys(Json::Value& params, const TtsVoiceSettings& settings,
                   const CatalogueStore& catalogue) {
  // A fallback that the catalogue's code overwrites below; an unknown voice keeps it and gets no
  // anchorType or style keys, only the three numbers.
  params["voice"] = "device";
  if (const auto info = catalogue.GetAnchorInfo(settings.voiceId)) {
    params["anchorType"] = info->isType;
    params["voice"] = info->code;
    const std::vector<std::string> parts = SplitVoiceId(settings.voiceId);
    // The voice is looked up by its whole id, the style by its two halves. "v12" has one part and
    // takes the style values of the voice itself; "v12_3" is split into "v12" and "3" and takes
    // those of the style.
    if (parts.size() < 2) {
      params["voicestyle"] = info->emotionCode;
      params["voicestyledegree"] = info->degree;
      params["voicerole"] = info->role;
    } else {
      params["voicestyle"] = catalogue.GetAnchorStyleEmotionCode(parts[0], parts[1]);
      if (const auto style = catalogue.GetAnchorStyleInfo(parts[0], parts[1])) {
        // An empty degree or role is left out altogether, unlike the branch above, which writes
        // the voice's values even when they are empty.
        if (!style->degree.empty()) params["voicestyledegree"] = style->degree;
        if (!style->role.empty()) params["voicerole"] = style->role;
      }
    }
  }
  params["volume"] = std::to_string(settings.volume);
  params["speech_rate"] = std::to_string(settings.speed);
  params["pitch_rate"] = std::to_string(settings.pitch);
}

void FillMusicKeys(Json::Value& params, const TtsVoiceSettings& settings,
                   const CatalogueStore& catalogue,
                   const std::function<bool(const std::wstring&)>& fileExists) {
  bool withMusic = false;
  if (settings.music != L"NULL" && !settings.music.empty()) {
    // A local file is tried before the catalogue, and an empty fileExists callback skips straight
    // to the catalogue. A setting that matches neither yields a request without music, not an
    // error.
    if (fileExists && fileExists(settings.music)) {
      params["bg_music_file_path"] = WideToUtf8(settings.music);
      withMusic = true;
    } else if (const auto music = catalogue.GetBgMusicInfo(WideToUtf8(settings.music));
               music && !music->path.empty()) {
      params["bg_music"] = music->path;
      withMusic = true;
    }
  }
  params["bg_music_voice"] = std::to_string(settings.musicVolume);
  params["text_delay"] = WideToUtf8(settings.textDelay);
  // The music's delay is sent only with music, whereas its volume and the text delay are always
  // written.
  if (withMusic) params["bg_delay"] = WideToUtf8(settings.musicDelay);
}

std::string ConvertEditorTextToSsml(const std::wstring& text, const std::string& voiceId,
                                    const CatalogueStore& catalogue,
                                    std::vector<std::string>& effectIds) {
  std::wstring input = text;
  TrimWString(input);
  // Escaping has to precede the conversion: done afterwards, it would also escape the tags the
  // conversion writes, and the service would receive them as plain text.
  EscapeXmlText(input);
  const StoreSsmlCatalog ssmlCatalog(catalogue);
  ConvertMarkupToSsml(input, effectIds, Utf8ToWide(voiceId), ssmlCatalog);
  return WideToUtf8(input);
}

std::wstring TtsTempFilePath(const std::string& key, const std::wstring& extension) {
  return LogicMgr::GetTempFilePath(extension, key);
}

TtsPageRequest BuildPageRequest(TtsRequestMode mode, const std::wstring& text,
                                const std::wstring& plainFileText, const std::string& fileId,
                                int pageIndex, const TtsVoiceSettings& settings,
                                const CatalogueStore& catalogue,
                                const std::function<bool(const std::wstring&)>& fileExists,
                                const std::wstring& conversionOutput) {
  TtsPageRequest request;
  // Both preview modes share function 25; the mode stored in the extra object is what tells them
  // apart later.
  request.funcType = mode == kTtsConvert ? 26 : 25;
  request.extra["pageIndex"] = pageIndex;
  request.extra["fileId"] = fileId;
  request.extra["trylistenmode"] = static_cast<int>(mode);

  Json::Value& params = request.params;
  params["input"] = ConvertEditorTextToSsml(text, settings.voiceId, catalogue, request.effectIds);
  FillVoiceKeys(params, settings, catalogue);
  params["format"] = settings.wav ? "wav" : "mp3";
  FillMusicKeys(params, settings, catalogue, fileExists);
  // Sentence data is requested only for previews of the editor's own text, not for conversions or
  // for previews of a file.
  if (mode != kTtsConvert && fileId.empty()) params["needsentences"] = true;
  // The count uses the text as handed in, before trimming and conversion, so markup and outer
  // blanks count too. With a file id, the file's plain text is counted instead.
  const std::wstring& counted = fileId.empty() ? text : plainFileText;
  params["wordscount"] = static_cast<Json::UInt>(platform::Utf16Length(counted));
  if (mode == kTtsConvert) {
    params["output"] = WideToUtf8(conversionOutput);
  } else {
    // The name is a hash of all parameters set so far, so equal requests share a file and a
    // changed volume gives a new one. Keys added above this line become part of the name; the
    // extra object does not. C++17 evaluates the right side first, so "output" itself is not yet
    // in the hashed text.
    params["output"] = WideToUtf8(TtsTempFilePath(JsonToString(params), L".mp3"));
  }
  return request;
}

TtsClipRequest BuildClipRequest(const std::wstring& text, bool preview,
                                const TtsVoiceSettings& settings, const CatalogueStore& catalogue,
                                const TtsCommonKeys& common) {
  TtsClipRequest request;
  request.funcType = preview ? 25 : 26;
  request.extra["trylistenmode"] = preview ? 1 : 0;

  Json::Value& params = request.params;
  params["input"] = ConvertEditorTextToSsml(text, settings.voiceId, catalogue, request.effectIds);
  FillVoiceKeys(params, settings, catalogue);
  params["format"] = "mp3";
  // The pop-up has no music: these are fixed values, and the music settings are not read.
  params["bg_music_voice"] = "1";
  params["text_delay"] = "0";
  params["needsentences"] = true;
  params["wordscount"] = static_cast<Json::UInt>(platform::Utf16Length(text));
  // The kind is part of the name: a conversion of a short text must not write the file the
  // preview player may still hold open.
  params["output"] = WideToUtf8(
      TtsTempFilePath(JsonToString(params) + (preview ? "#preview" : "#convert"), L".mp3"));
  // The common keys come after the name is formed, so a new login token or channel does not change
  // the file name for the same text and voice. Moving them up would tie the name to the session.
  params["ffmpegpath"] = common.ffmpegPath;
  params["channel"] = common.channel;
  params["subChannel"] = common.subChannel;
  params["loginToken"] = common.loginToken;
  params["id"] = common.userId;
  params["did"] = common.deviceId;
  params["isvideodubbing"] = true;
  return request;
}
