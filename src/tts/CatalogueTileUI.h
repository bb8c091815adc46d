#pragma once

#include <QPixmap>

#include <functional>
#include <memory>

#include "duilib/UIContainer.h"

// A picker tile whose controls are built from the skin item only once it first comes into view
// or is looked up: a group of thousands of voices opens as fast as a dozen, and a tile scrolled
// into sight shows exactly what an eagerly built one would, since it is decorated from the
// picker's state at that moment.
//
// A tile painted a second time is painted once into a picture that later paints blit: a dozen
// tiles of rounded shapes and half a dozen texts each, drawn anew on every scroll frame, were
// most of the frame. Any change under the tile (hover, selection, playback, a portrait arriving,
// its size, the skin's resources, the screen's pixel ratio) paints it anew; a tile that leaves
// sight lets its picture go, so a long group holds pictures only of what is shown.
class CCatalogueTileUI : public DuiLib::CContainerUI {
 public:
  using Builder = std::function<void(CCatalogueTileUI* tile)>;

  explicit CCatalogueTileUI(Builder builder);

  void SetPos(DuiLib::RECT rc, bool bNeedInvalidate = true) override;
  void SetInternVisible(bool bVisible = true) override;
  // P on the tile the keys stand on plays or stops its sample, as a click on its 试听 button
  // does: the button itself is no Tab stop (the grid is one).
  void DoEvent(DuiLib::TEventUI& event) override;
  // The hint the tiles carry for the keyboard user.
  static constexpr const wchar_t* kKeyHint = L"按 P 试听，回车或空格选用";
  bool DoPaint(DuiLib::HDC hDC, const DuiLib::RECT& rcPaint,
               DuiLib::CControlUI* pStopControl) override;
  // Builds the controls now unless they are built already.
  void EnsureBuilt();
  bool IsBuilt() const { return !_builder; }
  // The picture later paints blit; null until the tile is painted in sight a second time.
  const QPixmap& GetPicture() const;

 protected:
  void OnLookChanged() override;

 private:
  void PaintPicture(qreal ratio);

  Builder _builder;
  // Made on the second paint: a group of thousands of tiles mostly never has one.
  std::unique_ptr<QPixmap> _picture;
  unsigned _pictureSerial = 0;
  // Cleared by any change under the tile: its next paint draws the picture again, and its next
  // placement lays its controls out again instead of moving them along.
  bool _pictureFresh = false;
  bool _laidOut = false;
  // The first paint draws the controls straight; pictures are made from the second on.
  bool _paintedOnce = false;
  // Where the controls were last placed.
  DuiLib::RECT _placed;
};
