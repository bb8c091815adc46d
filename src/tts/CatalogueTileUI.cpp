#include "tts/CatalogueTileUI.h"

#include <utility>

CCatalogueTileUI::CCatalogueTileUI(Builder builder) : _builder(std::move(builder)) {}

void CCatalogueTileUI::SetPos(DuiLib::RECT rc, bool bNeedInvalidate) {
  EnsureBuilt();
  CContainerUI::SetPos(rc, bNeedInvalidate);
}

void CCatalogueTileUI::EnsureBuilt() {
  if (!_builder) return;
  // Cleared first: building adds children, and a layout that this starts must not build again.
  Builder builder = std::move(_builder);
  _builder = nullptr;
  builder(this);
}
