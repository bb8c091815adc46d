#pragma once

#include <functional>

#include "duilib/UIContainer.h"

// A picker tile whose controls are built from the skin item only once it first comes into view
// or is looked up: a group of thousands of voices opens as fast as a dozen, and a tile scrolled
// into sight shows exactly what an eagerly built one would, since it is decorated from the
// picker's state at that moment.
class CCatalogueTileUI : public DuiLib::CContainerUI {
 public:
  using Builder = std::function<void(CCatalogueTileUI* tile)>;

  explicit CCatalogueTileUI(Builder builder);

  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  // Builds the controls now unless they are built already.
  void EnsureBuilt();
  bool IsBuilt() const { return !_builder; }

 private:
  Builder _builder;
};
