/*
 * Enters the work functions into FFMpegFuncTask's table under their task types; none of these
 * bindings exists until the function has been called.
 */
#include "media/ProcessingWorkFunctions.h"

#include "Task/FFMpegFuncTask.h"
#include "media/CloudTextWork.h"
#include "media/LongImageWork.h"
#include "media/MergeVideosWork.h"
#include "media/ProcessMediaWork.h"
#include "media/ScreenRecordWork.h"
#include "media/ScreenshotWork.h"

void RegisterProcessingWorkFunctions() {
  // One function serves all these types and tells them apart by the task's _funcType: type 5 adds
  // -an, for example, and type 13 the gif format.
  for (const int type : {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 19}) {
    FFMpegFuncTask::SetWorkFunction(type, ProcessMedia);
  }
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_SCREENSHOT, VideoScreenshot);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_STACK_VIDEO, StackVideos);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_MERGE_VIDEO, MergeVideos);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_LONG_IMAGE, MakeLongImage);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_SCREEN_RECORD, RecordScreen);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_IMAGE_OCR, ImageOcrToText);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_TEXT_TRANSLATE, TextTranslate);
  FFMpegFuncTask::SetWorkFunction(FFMPEG_FUNC_WORD_PARSE, WordParse);
}
