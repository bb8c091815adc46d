#include "tts/CatalogueTileUI.h"

#include <QPainter>

#include <cmath>
#include <utility>

#include "duilib/UIManager.h"

using namespace DuiLib;

namespace {

bool Overlaps(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

CCatalogueTileUI::CCatalogueTileUI(Builder builder) : _builder(std::move(builder)) {}

void CCatalogueTileUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN && event.chKey == 'P' && !(event.wKeyState & MK_CONTROL) &&
      m_pManager) {
    EnsureBuilt();
    CControlUI* play = m_pManager->FindSubControlByName(this, L"opt_play");
    if (play && play->IsVisible() && play->IsEnabled()) play->Activate();
    return;
  }
  CContainerUI::DoEvent(event);
}

const QPixmap& CCatalogueTileUI::GetPicture() const {
  static const QPixmap none;
  return _picture ? *_picture : none;
}

void CCatalogueTileUI::SetPos(RECT rc, bool bNeedInvalidate) {
  EnsureBuilt();
  if (_laidOut && rc.Width() == _placed.Width() && rc.Height() == _placed.Height()) {
    // A scroll step moves the tile: its controls keep their places within it, and laying them
    // out again would measure every text of every tile in sight on every frame. The controls
    // sit where the last placement put them, whatever rectangle the tile was given since
    // while out of sight.
    CControlUI::SetPos(_placed, false);
    if (!(rc == _placed)) Move({rc.left - _placed.left, rc.top - _placed.top}, bNeedInvalidate);
  } else {
    CContainerUI::SetPos(rc, bNeedInvalidate);
    _laidOut = true;
  }
  _placed = rc;
  if (m_pParent && !Overlaps(rc, m_pParent->GetPos())) _picture.reset();
}

void CCatalogueTileUI::SetInternVisible(bool bVisible) {
  // Changes made while hidden may have skipped the layout; nothing kept is trusted after.
  OnLookChanged();
  CContainerUI::SetInternVisible(bVisible);
}

void CCatalogueTileUI::OnLookChanged() {
  _pictureFresh = false;
  _laidOut = false;
}

void CCatalogueTileUI::EnsureBuilt() {
  if (!_builder) return;
  // Cleared first: building adds children, and a layout that this starts must not build again.
  Builder builder = std::move(_builder);
  _builder = nullptr;
  builder(this);
}

bool CCatalogueTileUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) {
  if (!Overlaps(rcPaint, m_rcItem)) return true;
  const qreal ratio = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  // A paint that stops at a control inside must walk the controls; at a fractional scale a
  // picture placed on logical pixels would land between device pixels and blur. The first
  // paint draws the controls straight too: a picker opened, chosen from and closed paints its
  // tiles once, and making, clearing and copying a picture for each was a sixth of its opening.
  if (pStopControl || ratio != std::floor(ratio) || !_paintedOnce) {
    _paintedOnce = true;
    return CContainerUI::DoPaint(hDC, rcPaint, pStopControl);
  }
  const QSize pixels(static_cast<int>(m_rcItem.Width() * ratio),
                     static_cast<int>(m_rcItem.Height() * ratio));
  if (!_pictureFresh || !_picture || _picture->size() != pixels ||
      _picture->devicePixelRatio() != ratio ||
      _pictureSerial != CPaintManagerUI::GetResourceSerial()) {
    PaintPicture(ratio);
  }
  hDC->drawPixmap(QPoint(m_rcItem.left, m_rcItem.top), *_picture);
  return true;
}

void CCatalogueTileUI::PaintPicture(qreal ratio) {
  const QSize pixels(static_cast<int>(m_rcItem.Width() * ratio),
                     static_cast<int>(m_rcItem.Height() * ratio));
  if (!_picture || _picture->size() != pixels) _picture = std::make_unique<QPixmap>(pixels);
  _picture->setDevicePixelRatio(ratio);
  _picture->fill(Qt::transparent);
  // Fresh before painting: a control that changes again while it paints is painted next time.
  _pictureFresh = true;
  _pictureSerial = CPaintManagerUI::GetResourceSerial();
  QPainter painter(_picture.get());
  painter.translate(-m_rcItem.left, -m_rcItem.top);
  CContainerUI::DoPaint(&painter, m_rcItem, nullptr);
}
