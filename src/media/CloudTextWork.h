#pragma once

#include "base/BaseTask.h"

#include <memory>
#include <string>

class FFMpegFuncTask;
struct FFMpegFuncMsg;

// The media task's text services, which need no FFmpeg: the text of a picture (type 27), a
// translation (type 28) and the text of a Word document (type 29). Each puts the text into the
// result as "text"; a failure names its cause in msg.
bool ImageOcrToText(FFMpegFuncTask& task, TaskContext* context,
                    const std::shared_ptr<FFMpegFuncMsg>& msg);
bool TextTranslate(FFMpegFuncTask& task, TaskContext* context,
                   const std::shared_ptr<FFMpegFuncMsg>& msg);
bool WordParse(FFMpegFuncTask& task, TaskContext* context,
               const std::shared_ptr<FFMpegFuncMsg>& msg);

// The translation service's code of a language's display name; empty for any other text.
std::string LangNameToCode(const std::string& name);

// The final message's errorCode for a web-service call result.
int ServiceResultToErrorCode(int result);
