/*
 * Takes a picture, has its text recognised by a task and can hand that text to the speech editor.
 * AddFileItem starts the task, OnTaskResult later shows the text, and OnTextToAudio reads the
 * source text afresh at each click.
 */
#include "pages/PageImageOcrText.h"

#include "base/TextUtil.h"
#include "net/DataPostEvents.h"
#include "pages/PageImageIntake.h"
#include "pages/PageNotices.h"
#include "pages/SpeechEditorHandOver.h"
#include "pages/ToolBoxRules.h"
#include "platform/Unicode.h"

using namespace DuiLib;

CPageImageOcrText::CPageImageOcrText() { _pageKind = PAGE_KIND_IMAGE_OCR; }

void CPageImageOcrText::Init() {
  if (!BuildPageSkin(kSkin)) return;
  IPageToolBoxBase::Init();
  if (CControlUI* button = FindSubControl(L"btn_text_to_audio")) {
    button->OnNotify += MakeDelegate(this, &CPageImageOcrText::OnTextToAudio);
  }
}

void CPageImageOcrText::AddFileItem(const ToolFileInfoPtr& record) {
  if (!record) return;
  if (!AcceptImageFile(*this, record->filePath, L"上传的图片宽度或者高度应该在15到8192像素之间"))
    return;
  // Reported only when the task really started.
  if (StartSourceTask(FFMPEG_FUNC_IMAGE_OCR, record->filePath, L"图片识别失败!")) ReportPicture();
}

void CPageImageOcrText::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  std::wstring text;
  // When no text can be taken, neither the success report nor the source text follows.
  if (!msg || !TakeSourceText(*msg, L"图片识别失败!", kNoTextInImage, text)) return;
  ReportPictureSuccess();
  ShowSourceText(text, false);
}

bool CPageImageOcrText::OnTextToAudio(void* param) {
  const auto* msg = static_cast<const TNotifyUI*>(param);
  if (!msg || msg->sType != DUI_MSGTYPE_CLICK) return true;
  const std::wstring text = GetSourceText();
  if (IsBlankText(text)) {
    ShowPageToast(L"没有可以转为语音的文字");
    return true;
  }
  // Counts UTF-16 units, so a character outside the basic plane counts as two. A text of exactly
  // kSpeechLimit units still passes.
  if (platform::Utf16Length(text) > static_cast<std::size_t>(kSpeechLimit)) {
    std::wstring tip;
    FormatWString(tip, L"每次最多只能把%d个字转为语音，请删减后再试", kSpeechLimit);
    ShowTip(tip);
    return true;
  }
  HandTextToSpeechEditor(text);
  return true;
}
