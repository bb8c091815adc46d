/*
 * Turns each usage event of the client into a record on the queue of DataPostMgr. Two macros stamp
 * out most of the functions: one binds an event name to a Post function, the other builds a Report
 * function that calls it with empty extras. Reporters with arguments are written by hand and build
 * their extras through small helpers. Every path ends in PostNamedEvent, which only queues; the
 * HTTP post happens later on the posting thread.
 */
#include "net/DataPostEvents.h"

#include "net/DataPostMgr.h"

// Event and extras are copied into a new shared record, so the caller's values need not outlive
// the call. The name is not checked here: an empty one is queued too and dropped in DataPostMgr's
// Send.
void PostNamedEvent(const std::string& event, const Json::Value& extras) {
  DataPostMgr::Instance().PushData(MakeDataPostInfo(event, extras));
}

// The event name is passed separately because the preprocessor cannot derive it from the function
// name: PostTtsTestFailEvent has to send "tts_test_fail".
#define QV_EVENT_FUNCTION(function, name) \
  void function(const Json::Value& extras) { PostNamedEvent(name, extras); }

// The string goes out verbatim as the "event" field. Renaming a function leaves the posted data
// alone, while editing its string changes what the endpoint receives.
QV_EVENT_FUNCTION(PostStartUpEvent, "start_up")
QV_EVENT_FUNCTION(PostDeviceActiveEvent, "device_active")
QV_EVENT_FUNCTION(PostAccountActiveEvent, "account_active")
QV_EVENT_FUNCTION(PostSoundEffectsEvent, "sound_effects")
QV_EVENT_FUNCTION(PostCustomMusicEvent, "custom_music")
QV_EVENT_FUNCTION(PostSensitiveEvent, "sensitive")
QV_EVENT_FUNCTION(PostTtsEvent, "tts")
QV_EVENT_FUNCTION(PostTtsSuccessEvent, "tts_success")
QV_EVENT_FUNCTION(PostFileVoiceEvent, "file_voice")
QV_EVENT_FUNCTION(PostFileVoiceSuccessEvent, "file_voice_success")
QV_EVENT_FUNCTION(PostTtsTestEvent, "tts_test")
QV_EVENT_FUNCTION(PostTtsTestSuccessEvent, "tts_test_success")
QV_EVENT_FUNCTION(PostTtsTestFailEvent, "tts_test_fail")
QV_EVENT_FUNCTION(PostFileVoiceTestEvent, "file_voice_test")
QV_EVENT_FUNCTION(PostFileVoiceTestSuccessEvent, "file_voice_test_success")
QV_EVENT_FUNCTION(PostFileVoiceTestFailEvent, "file_voice_test_fail")
QV_EVENT_FUNCTION(PostAudioClientEvent, "audio_client")
QV_EVENT_FUNCTION(PostAudioClientSuccessEvent, "audio_client_success")
QV_EVENT_FUNCTION(PostVideoVoiceEvent, "video_voice")
QV_EVENT_FUNCTION(PostVideoVoiceSuccessEvent, "video_voice_success")
QV_EVENT_FUNCTION(PostVideoTextEvent, "video_text")
QV_EVENT_FUNCTION(PostVideoTextSuccessEvent, "video_text_success")
QV_EVENT_FUNCTION(PostPictureEvent, "picture")
QV_EVENT_FUNCTION(PostPictureSuccessEvent, "picture_success")
QV_EVENT_FUNCTION(PostPictureTranslationEvent, "picture_translation")
QV_EVENT_FUNCTION(PostPictureTranslationSuccessEvent, "picture_translation_success")
QV_EVENT_FUNCTION(PostTextTranslationEvent, "text_translation")
QV_EVENT_FUNCTION(PostTextTranslationSuccessEvent, "text_translation_success")
QV_EVENT_FUNCTION(PostDocTranslationEvent, "doc_translation")
QV_EVENT_FUNCTION(PostDocTranslationSuccessEvent, "doc_translation_success")
QV_EVENT_FUNCTION(PostSoundEffectsTestEvent, "sound_effects_test")
QV_EVENT_FUNCTION(PostTtsDurationOverrunEvent, "tts_duration_overrun")
QV_EVENT_FUNCTION(PostUseDubButnEvent, "use_dub_butn")
QV_EVENT_FUNCTION(PostVoiceAddEvent, "voice_add")
QV_EVENT_FUNCTION(PostSelectVioceSuccessEvent, "select_vioce_success")
QV_EVENT_FUNCTION(PostAddDubEvent, "add_dub")
QV_EVENT_FUNCTION(PostUseDubEvent, "use_dub")
QV_EVENT_FUNCTION(PostStartSynthesisEvent, "start_synthesis")
QV_EVENT_FUNCTION(PostSynthesisSuccessEvent, "synthesis_success")
QV_EVENT_FUNCTION(PostSynthesisFailedEvent, "synthesis_failed")
QV_EVENT_FUNCTION(PostCrashEvent, "crash")

namespace {

// An explicit empty object, since a default Json::Value is null and DataPostInfo describes its
// extras as an object.
Json::Value NoExtras() { return Json::Value(Json::objectValue); }

// An empty argument still creates its member, so MakeDataPostFields still adds the field. The
// member names must match kExtrasFields in DataPostMgr.cpp, or they are left out of the post.
Json::Value SoundExtras(const std::string& soundType, const std::string& soundId) {
  Json::Value extras(Json::objectValue);
  extras["sound_type"] = soundType;
  extras["sound_id"] = soundId;
  return extras;
}

Json::Value FormatExtras(const std::string& outFormat) {
  Json::Value extras(Json::objectValue);
  extras["out_format"] = outFormat;
  return extras;
}

}  // namespace

// Token pasting joins the two layers: QV_PLAIN_REPORTER(TtsTest) defines ReportTtsTest(), which
// calls PostTtsTestEvent(NoExtras()). A name without a matching Post function does not compile.
#define QV_PLAIN_REPORTER(name) \
  void Report##name() { Post##name##Event(NoExtras()); }

QV_PLAIN_REPORTER(StartUp)
QV_PLAIN_REPORTER(DeviceActive)
QV_PLAIN_REPORTER(AccountActive)
QV_PLAIN_REPORTER(CustomMusic)
QV_PLAIN_REPORTER(Sensitive)
QV_PLAIN_REPORTER(TtsSuccess)
QV_PLAIN_REPORTER(FileVoiceSuccess)
QV_PLAIN_REPORTER(TtsTest)
QV_PLAIN_REPORTER(TtsTestSuccess)
QV_PLAIN_REPORTER(TtsTestFail)
QV_PLAIN_REPORTER(FileVoiceTest)
QV_PLAIN_REPORTER(FileVoiceTestSuccess)
QV_PLAIN_REPORTER(FileVoiceTestFail)
QV_PLAIN_REPORTER(AudioClientSuccess)
QV_PLAIN_REPORTER(VideoVoice)
QV_PLAIN_REPORTER(VideoVoiceSuccess)
QV_PLAIN_REPORTER(VideoTextSuccess)
QV_PLAIN_REPORTER(Picture)
QV_PLAIN_REPORTER(PictureSuccess)
QV_PLAIN_REPORTER(PictureTranslation)
QV_PLAIN_REPORTER(PictureTranslationSuccess)
QV_PLAIN_REPORTER(TextTranslation)
QV_PLAIN_REPORTER(TextTranslationSuccess)
QV_PLAIN_REPORTER(DocTranslation)
QV_PLAIN_REPORTER(DocTranslationSuccess)
QV_PLAIN_REPORTER(UseDubButn)
QV_PLAIN_REPORTER(VoiceAdd)
QV_PLAIN_REPORTER(SelectVioceSuccess)
QV_PLAIN_REPORTER(AddDub)
QV_PLAIN_REPORTER(UseDub)
QV_PLAIN_REPORTER(StartSynthesis)
QV_PLAIN_REPORTER(SynthesisSuccess)
QV_PLAIN_REPORTER(SynthesisFailed)

void ReportSoundEffects(const std::string& soundType, const std::string& soundId) {
  PostSoundEffectsEvent(SoundExtras(soundType, soundId));
}

// The format goes only with the start of a synthesis; ReportTtsSuccess sends no extras.
void ReportTts(const std::string& outFormat) { PostTtsEvent(FormatExtras(outFormat)); }

void ReportFileVoice(const std::string& outFormat) { PostFileVoiceEvent(FormatExtras(outFormat)); }

void ReportAudioClient(const std::string& outFormat) {
  PostAudioClientEvent(FormatExtras(outFormat));
}

void ReportVideoText(const std::string& outFormat) { PostVideoTextEvent(FormatExtras(outFormat)); }

// The three previews share the event "sound_effects_test", so sound_type alone tells them apart.
// ReportAnchorTest("v7") queues sound_type "3" with sound_id "v7".
void ReportAnchorTest(const std::string& voiceId) {
  PostSoundEffectsTestEvent(SoundExtras("3", voiceId));
}

void ReportAudioEffectTest(const std::string& effectId) {
  PostSoundEffectsTestEvent(SoundExtras("1", effectId));
}

void ReportBgMusicTest(const std::string& musicId) {
  PostSoundEffectsTestEvent(SoundExtras("2", musicId));
}

// Both numbers are stored as JSON integers, unlike the string extras of the other reporters;
// MakeDataPostFields reads them through JsonGetString.
void ReportTtsDurationOverrun(int32_t duration, int32_t wordsCount) {
  Json::Value extras(Json::objectValue);
  extras["duration"] = duration;
  extras["words_count"] = wordsCount;
  PostTtsDurationOverrunEvent(extras);
}

// The caller chooses the event name, so this goes straight to PostNamedEvent instead of through a
// fixed Post function.
void ReportFailEvent(const std::string& event, const std::string& errorText) {
  Json::Value extras(Json::objectValue);
  // The key must be "errorMsg": the field table looks that member up and sends it as "msg". A
  // member stored as "msg" would not be found.
  extras["errorMsg"] = errorText;
  PostNamedEvent(event, extras);
}
