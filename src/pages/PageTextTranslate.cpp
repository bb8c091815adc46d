/*
 * Builds the page from its skin and passes each task result to the shared translation handler.
 */
#include "pages/PageTextTranslate.h"

CPageTextTranslate::CPageTextTranslate() { _pageKind = PAGE_KIND_TEXT_TRANSLATE; }

void CPageTextTranslate::Init() {
  if (!BuildPageSkin(kSkin)) return;
  IPageToolBoxBase::Init();
}

void CPageTextTranslate::OnTaskResult(const std::shared_ptr<FFMpegFuncMsg>& msg) {
  OnTranslateResult(msg);
}
