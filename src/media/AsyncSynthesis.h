#pragma once

#include "base/FailureReason.h"
#include "media/SpeechJob.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct FFMpegFuncMsg;
class ISpeechClock;

// The synthesis engine of every voice family but 1: the request goes to the maker's service,
// which starts a job at the cloud speech service; the client polls the job's state with a speech
// token until the audio is ready and downloads it. Background music, its loudness and the delays
// are request fields for the service to apply.

// How long a text of that many UTF-16 code units is expected to take, how often its job is
// polled and when polling gives up.
struct TtsPollPlan {
  int estimateMs = 0;
  int periodMs = 0;
  int64_t timeoutMs = 0;
};
TtsPollPlan MakeTtsPollPlan(int64_t characters);

// The progress shown while the job runs: 20 at the start of polling, 80 when the estimate has
// passed.
int TtsPollProgress(int64_t elapsedSeconds, int estimateMs);

// The submission fields without "bg_music" from a local file (the caller adds its URL). The
// watermark is plain text and is escaped for the body.
std::map<std::string, std::string> MakeSynthesisFields(const Json::Value& params);

// Re-encodes the local music (16 kHz mono MP3 in the job's temporary folder beside the output)
// and uploads it; url is its public address. A file the FFmpeg plug-in is missing for is uploaded
// as it is. On failure failureText is the job's text for it (what went wrong with the music,
// else "上传背景音乐失败!"), and the result's cause why, where a lower layer could tell.
StepResult PrepareBgMusicUrl(TaskContext* context, std::wstring& failureText, FFMpegFuncTask& task,
                             const std::wstring& output, const std::wstring& music,
                             std::string& url);

// The local music file, or empty when the job has none ("bg_music_file_path" missing or empty).
std::wstring LocalMusicPath(const Json::Value& params);

// The engine. True when the audio is at target.writeTo; with "needsentences" the cleaned
// sentences go to "<output>.sentence" and to the result's "sentencestext".
bool AliTextToAudio(TaskContext* context, std::wstring& errorText, FFMpegFuncTask& task,
                    const std::shared_ptr<FFMpegFuncMsg>& msg, const SynthesisTarget& target,
                    ISpeechClock& clock);

// The largest audio file a job downloads; 0 gives back the built-in bound. For tests.
void SetSynthesisAudioLimit(int64_t bytes);

// A sentence's text as the editor shows it: markup and line feeds removed, entities replaced.
std::string CleanSentenceText(std::string text);
