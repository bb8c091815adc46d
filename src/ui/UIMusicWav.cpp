#include "ui/UIMusicWav.h"

#include <QPainter>
#include <QPixmap>

#include <ctime>
#include <cwchar>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

UIMusicWav::UIMusicWav() = default;

UIMusicWav::~UIMusicWav() {
  if (_timerActive && m_pManager) m_pManager->KillTimer(this, kTimerId);
}

DuiLib::LPCTSTR UIMusicWav::GetClass() const { return L"UIMusicWav"; }

DuiLib::LPVOID UIMusicWav::GetInterface(DuiLib::LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"UIMusicWav") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

void UIMusicWav::SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) {
  const std::wstring name = pstrName;
  const auto number = [pstrValue]() {
    return static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
  };
  // "wavcouunt" is the attribute's name in every skin that uses the control.
  if (name == L"wavcouunt") {
    _count = number();
  } else if (name == L"wavwidth") {
    _barWidth = number();
  } else if (name == L"wavspace") {
    _barSpace = number();
  } else if (name == L"updatetime") {
    _updateTime = number();
    if (_timerActive) {
      DisarmTimer();
      if (_started) ArmTimer();
    }
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void UIMusicWav::Init() {
  GenerateBars();
  CControlUI::Init();
}

void UIMusicWav::GenerateBars() {
  _heights.clear();
  _seed = _seed == 0 ? static_cast<unsigned>(std::time(nullptr)) + _seedOffset : _seed + 1;
  // A generator of its own: reseeding the process-wide one every tick would disturb every
  // other user of it.
  std::minstd_rand generator(_seed);
  for (int i = 0; i < _count; ++i) _heights.push_back(static_cast<int>(generator() % 8) + 1);
}

void UIMusicWav::ArmTimer() {
  if (!m_pManager || _updateTime <= 0) return;
  if (m_pManager->SetTimer(this, kTimerId, static_cast<DuiLib::UINT>(_updateTime))) {
    _timerActive = true;
  }
}

void UIMusicWav::DisarmTimer() {
  if (m_pManager) m_pManager->KillTimer(this, kTimerId);
  _timerActive = false;
}

void UIMusicWav::Start() {
  _started = true;
  _seed = 0;
  if (!_timerActive) ArmTimer();
}

void UIMusicWav::Stop() {
  _started = false;
  DisarmTimer();
}

void UIMusicWav::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  FollowVisibility();
}

void UIMusicWav::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  FollowVisibility();
}

void UIMusicWav::FollowVisibility() {
  if (!IsVisible()) {
    if (_timerActive) DisarmTimer();
  } else if (!_timerActive && _started) {
    ArmTimer();
  }
}

void UIMusicWav::DoEvent(DuiLib::TEventUI& event) {
  if (!m_pManager || m_pManager->IsBeingDestroyed()) return;
  if (event.Type == DuiLib::UIEVENT_TIMER && event.wParam == kTimerId) {
    GenerateBars();
    Invalidate();
    return;
  }
  CControlUI::DoEvent(event);
}

DuiLib::RECT UIMusicWav::BarRect(const DuiLib::RECT& rc, int fixedHeight, int index, int value,
                                 int barWidth, int barSpace) {
  const int left = rc.left + index * (barWidth + barSpace);
  const int height = 2 * value;
  const int top = rc.top + (fixedHeight - height) / 2;
  return {left, top, left + barWidth, top + height};
}

namespace {

constexpr const wchar_t* kBarFile = L"Public/music_wav.png";
constexpr const wchar_t* kBarImage = L"file='Public/music_wav.png' corner='1,1,1,1'";

// A bar is a nine-patch of the bar image: parsing its description and drawing its nine stretched
// pieces for each of eight bars on every tile was a third of painting a picker's tiles. Bars
// come in eight heights of one width, so each is drawn once, with the same drawing, and copied.
// Keyed by the image itself, so a skin that replaces it draws its bars anew.
const QPixmap* BarPicture(DuiLib::CPaintManagerUI* manager, const QPixmap& image, int width,
                          int height, qreal ratio) {
  if (width <= 0 || height <= 0) return nullptr;
  struct Key {
    qint64 image;
    int width;
    int height;
    qreal ratio;
    bool operator<(const Key& other) const {
      return std::tie(image, width, height, ratio) <
             std::tie(other.image, other.width, other.height, other.ratio);
    }
  };
  static std::map<Key, QPixmap> pictures;
  const Key key{image.cacheKey(), width, height, ratio};
  auto found = pictures.find(key);
  if (found != pictures.end()) return &found->second;
  // Images replaced over a long run leave their bars behind; a handful of heights is all any
  // one skin needs.
  if (pictures.size() >= 64) pictures.clear();
  QPixmap picture(QSize(width, height) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  {
    QPainter painter(&picture);
    const DuiLib::RECT rc{0, 0, width, height};
    if (!DuiLib::CRenderEngine::DrawImageString(&painter, manager, rc, rc, kBarImage)) {
      return nullptr;
    }
  }
  return &pictures.emplace(key, std::move(picture)).first->second;
}

}  // namespace

void UIMusicWav::PaintBkImage(DuiLib::HDC hDC) {
  const qreal ratio = hDC->device() ? hDC->device()->devicePixelRatioF() : 1.0;
  const QPixmap* image = m_pManager ? m_pManager->GetImage(kBarFile) : nullptr;
  if (image && image->isNull()) image = nullptr;
  for (int i = 0; i < static_cast<int>(_heights.size()); ++i) {
    const DuiLib::RECT bar =
        BarRect(m_rcItem, GetFixedHeight(), i, _heights[i], _barWidth, _barSpace);
    const QPixmap* picture =
        image ? BarPicture(m_pManager, *image, bar.right - bar.left, bar.bottom - bar.top, ratio)
              : nullptr;
    if (picture) {
      hDC->drawPixmap(bar.left, bar.top, *picture);
    } else {
      DrawImage(hDC, kBarImage, &bar);
    }
  }
}
