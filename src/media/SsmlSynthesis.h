#pragma once

#include "media/SpeechJob.h"

#include <memory>
#include <string>

struct FFMpegFuncMsg;

// The synthesis engine of the voice family 1: one SSML document (see BuildSsmlDocument) posted
// to the speech service in one exchange, whose answer is the audio. The service mixes the
// background audio and renders the silences; the client neither splits the text nor joins audio.
// True when the audio is at target.writeTo.
bool MicrosoftTextToAudio(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                          const std::shared_ptr<FFMpegFuncMsg>& msg, const SynthesisTarget& target);
