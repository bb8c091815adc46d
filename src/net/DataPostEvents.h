/*
 * Declares the client's usage events in two layers. A Post function fixes the event name and takes
 * ready-made extras; a Report function builds the extras itself and passes them down. Both layers
 * meet in PostNamedEvent, which feeds the queue of DataPostMgr, where events wait if reporting has
 * not started yet. Extras reach the server only under member names listed in the field table of
 * DataPostMgr.cpp, so a new kind of extra needs an entry there as well.
 */
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

// The usage events of the client. Event functions queue one named event with its extras on the
// statistics reporter and return at once; reporters build the extras of their event. Any thread
// may call them.

void PostNamedEvent(const std::string& event, const Json::Value& extras);
// From here on each function differs from PostNamedEvent only in its fixed name. The extras are
// copied, so the caller may change or destroy its value afterwards.
void PostStartUpEvent(const Json::Value& extras);
void PostDeviceActiveEvent(const Json::Value& extras);
void PostAccountActiveEvent(const Json::Value& extras);
// Takes "sound_type" and "sound_id", the two members ReportSoundEffects fills in.
void PostSoundEffectsEvent(const Json::Value& extras);
void PostCustomMusicEvent(const Json::Value& extras);
void PostSensitiveEvent(const Json::Value& extras);
void PostTtsEvent(const Json::Value& extras);
void PostTtsSuccessEvent(const Json::Value& extras);
void PostFileVoiceEvent(const Json::Value& extras);
void PostFileVoiceSuccessEvent(const Json::Value& extras);
void PostTtsTestEvent(const Json::Value& extras);
void PostTtsTestSuccessEvent(const Json::Value& extras);
void PostTtsTestFailEvent(const Json::Value& extras);
void PostFileVoiceTestEvent(const Json::Value& extras);
void PostFileVoiceTestSuccessEvent(const Json::Value& extras);
void PostFileVoiceTestFailEvent(const Json::Value& extras);
void PostAudioClientEvent(const Json::Value& extras);
void PostAudioClientSuccessEvent(const Json::Value& extras);
void PostVideoVoiceEvent(const Json::Value& extras);
void PostVideoVoiceSuccessEvent(const Json::Value& extras);
void PostVideoTextEvent(const Json::Value& extras);
void PostVideoTextSuccessEvent(const Json::Value& extras);
void PostPictureEvent(const Json::Value& extras);
void PostPictureSuccessEvent(const Json::Value& extras);
void PostPictureTranslationEvent(const Json::Value& extras);
void PostPictureTranslationSuccessEvent(const Json::Value& extras);
void PostTextTranslationEvent(const Json::Value& extras);
void PostTextTranslationSuccessEvent(const Json::Value& extras);
void PostDocTranslationEvent(const Json::Value& extras);
void PostDocTranslationSuccessEvent(const Json::Value& extras);
// Has no reporter of the same name: ReportAnchorTest, ReportAudioEffectTest and ReportBgMusicTest
// all post through it with different sound_type values.
void PostSoundEffectsTestEvent(const Json::Value& extras);
// Takes "duration" and "words_count"; ReportTtsDurationOverrun stores them as integers.
void PostTtsDurationOverrunEvent(const Json::Value& extras);
void PostUseDubButnEvent(const Json::Value& extras);
void PostVoiceAddEvent(const Json::Value& extras);
void PostSelectVioceSuccessEvent(const Json::Value& extras);
void PostAddDubEvent(const Json::Value& extras);
void PostUseDubEvent(const Json::Value& extras);
void PostStartSynthesisEvent(const Json::Value& extras);
void PostSynthesisSuccessEvent(const Json::Value& extras);
void PostSynthesisFailedEvent(const Json::Value& extras);
// Sent by the crash reporter when its window opens.
void PostCrashEvent(const Json::Value& extras);

// The reporters without arguments send empty extras, so the post holds just the type, the event
// name and the values of the app record.
void ReportStartUp();
void ReportDeviceActive();
void ReportAccountActive();
void ReportCustomMusic();
void ReportSensitive();
void ReportTtsSuccess();
void ReportFileVoiceSuccess();
void ReportTtsTest();
void ReportTtsTestSuccess();
void ReportTtsTestFail();
void ReportFileVoiceTest();
void ReportFileVoiceTestSuccess();
void ReportFileVoiceTestFail();
void ReportAudioClientSuccess();
void ReportVideoVoice();
void ReportVideoVoiceSuccess();
void ReportVideoTextSuccess();
void ReportPicture();
void ReportPictureSuccess();
void ReportPictureTranslation();
void ReportPictureTranslationSuccess();
void ReportTextTranslation();
void ReportTextTranslationSuccess();
void ReportDocTranslation();
void ReportDocTranslationSuccess();
void ReportUseDubButn();
void ReportVoiceAdd();
void ReportSelectVioceSuccess();
void ReportAddDub();
void ReportUseDub();
void ReportStartSynthesis();
void ReportSynthesisSuccess();
void ReportSynthesisFailed();

// Unlike the picker previews, the caller supplies sound_type here, and it is passed on unchecked.
void ReportSoundEffects(const std::string& soundType, const std::string& soundId);
// This reporter and the next three store their argument as "out_format", even when it is empty.
void ReportTts(const std::string& outFormat);
void ReportFileVoice(const std::string& outFormat);
void ReportAudioClient(const std::string& outFormat);
void ReportVideoText(const std::string& outFormat);
// The previews of the three pickers: a voice ("3"), a sound effect ("1"), a piece of music ("2").
void ReportAnchorTest(const std::string& voiceId);
void ReportAudioEffectTest(const std::string& effectId);
void ReportBgMusicTest(const std::string& musicId);
// Nothing is compared here: the caller decides that there was an overrun and calls this once it
// knows.
void ReportTtsDurationOverrun(int32_t duration, int32_t wordsCount);
// The failure events ("tts_fail", "translate_fail", "picture_fail", "voice_fail"): the text
// travels as "msg".
void ReportFailEvent(const std::string& event, const std::string& errorText);
