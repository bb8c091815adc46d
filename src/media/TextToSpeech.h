#pragma once

#include "base/BaseTask.h"

#include <memory>

class FFMpegFuncTask;
class ISpeechClock;
struct FFMpegFuncMsg;

// The work function of types 25 (preview) and 26 (conversion): checks the request, reuses an
// output an earlier run produced, or routes by "anchorType" (1: SSML synthesis, else the
// asynchronous cloud synthesis) and fills the result the editor reads: "text", "file",
// "wordscount", "anchorType", "sentencestext" and the output's media properties. The audio is
// written under a hidden name and renamed over the output only when the whole job succeeded.
bool TextToAudio(TaskContext* context, FFMpegFuncTask& task,
                 const std::shared_ptr<FFMpegFuncMsg>& msg, ISpeechClock& clock);

// Binds types 21, 22, 25 and 26 into the media task's table; the synthesis polls with the
// clock (the wall clock when null; it must outlive every job).
void RegisterSpeechWorkFunctions(ISpeechClock* clock = nullptr);
