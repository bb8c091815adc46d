#include "pages/PageDocTranslate.h"

#include "net/DataPostEvents.h"
#include "pages/DocTranslateRules.h"
#include "tts/TextFileImport.h"

CPageDocTranslate::CPageDocTranslate() { _pageKind = PAGE_KIND_DOC_TRANSLATE; }

void CPageDocTranslate::Init() {
  if (!BuildPageSkin(kSkin)) return;
  IPageToolBoxBase::Init();
}

void CPageDocTranslate::AddFileItem(const ToolFileInfoPtr& record) {
  if (!record) return;
  const std::wstring path = record->filePath;
  const int64_t size = record->fileSize;
  // The page lists nothing; a record kept here would make the base refuse the same file when
  // the user picks it again after changing it.
  RemoveFileRecord(record->fileId);
  if (size > kDocumentFileLimit) {
    ShowTip(DocumentTooLargeText());
    return;
  }
  if (IsPlainTextPath(path)) {
    std::wstring text;
    std::wstring message;
    if (!ReadPlainTextDocument(path, text, message)) {
      ShowPageToast(message);
      return;
    }
    ShowSourceText(text, false);
  } else if (!StartSourceTask(FFMPEG_FUNC_WORD_PARSE, path, kReadFailed)) {
    return;
  }
  ReportDocTranslation();
}

void CPageDocTranslate::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  if (!msg) return;
  if (msg->funcType != FFMPEG_FUNC_WORD_PARSE) {
    OnTranslateResult(msg);
    return;
  }
  std::wstring text;
  if (TakeSourceText(*msg, kReadFailed, EmptyDocumentText(), text)) ShowSourceText(text, true);
}
