/*
 * Plays an animated image as a control's background, decoding all frames up front with Qt and
 * stepping through them on a paint manager timer. Setting the image or its type, and DoInit, lead
 * to LoadFrames, which fills the frame store and may start playback. While playing, each timer
 * event advances the current frame, repaints and arms the timer with that frame's delay. Playing
 * and being visible are separate states, so hiding stops the timer without losing the position.
 */
#include "duilib/UIGifAnim.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "duilib/UIManager.h"
#include "duilib/UIRender.h"

namespace DuiLib {

// Both vectors are filled and cleared together, so one frame index is valid for either.
struct TGifFrames {
  std::vector<QImage> images;
  std::vector<int> delays;
};

namespace {

// Browsers treat delays under 20 ms as 100 ms; a zero delay would spin the timer.
int FrameDelay(int ms) { return ms < 20 ? 100 : ms; }

}  // namespace

CGifAnimUI::CGifAnimUI() : m_frames(std::make_unique<TGifFrames>()) {}

CGifAnimUI::~CGifAnimUI() {
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

LPCTSTR CGifAnimUI::GetClass() const { return L"GifAnimUI"; }

LPVOID CGifAnimUI::GetInterface(LPCTSTR pstrName) {
  if (std::wcscmp(pstrName, L"GifAnim") == 0) return this;
  return CControlUI::GetInterface(pstrName);
}

int CGifAnimUI::GetFrameCount() const { return static_cast<int>(m_frames->images.size()); }

void CGifAnimUI::SetBkImage(LPCTSTR pStrImage) {
  CControlUI::SetBkImage(pStrImage);
  // Forgetting the loaded name forces a fresh decode even when the same image is set again.
  m_sLoaded.clear();
  LoadFrames();
}

void CGifAnimUI::SetBkImageType(bool bGif) {
  if (m_bGif == bGif) return;
  m_bGif = bGif;
  if (!bGif) StopGif();
  m_sLoaded.clear();
  LoadFrames();
}

void CGifAnimUI::LoadFrames() {
  // DoInit comes through here too; an image already handled is not decoded twice, nor is one that
  // failed to load.
  if (m_sLoaded == m_sBkImage && !m_sBkImage.IsEmpty()) return;
  // Read before PauseGif clears the flag, so a playing control goes on playing with its new image.
  const bool wasPlaying = m_bPlaying;
  PauseGif();
  m_frames->images.clear();
  m_frames->delays.clear();
  m_iFrame = 0;
  m_sLoaded = m_sBkImage;
  if (!m_bGif || m_sBkImage.IsEmpty()) {
    Invalidate();
    return;
  }
  TDrawInfo info;
  std::string bytes;
  if (!ParseDrawInfo(m_sBkImage, info) || !CPaintManagerUI::LoadResourceFile(info.sFile, bytes)) {
    Invalidate();
    return;
  }
  QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QImage frame;
  while (reader.read(&frame)) {
    m_frames->images.push_back(frame);
    // The delay passes through FrameDelay: 10 is stored as 100, while 20 stays 20.
    m_frames->delays.push_back(FrameDelay(reader.nextImageDelay()));
    if (!reader.canRead()) break;
  }
  Invalidate();
  // Before the control is in a window, DoInit decides ("autoplay" may come after the image).
  if (m_pManager && (wasPlaying || m_bAutoPlay) && GetFrameCount() > 1) PlayGif();
}

void CGifAnimUI::ArmTimer() {
  // A hidden animation, also one inside a hidden page or container, costs nothing; it resumes
  // where it was once shown.
  if (!m_pManager || !m_bPlaying || GetFrameCount() < 2) return;
  if (!IsVisible()) {
    m_pManager->KillTimer(this, kFrameTimer);
    return;
  }
  m_pManager->SetTimer(this, kFrameTimer,
                       static_cast<UINT>(m_frames->delays[static_cast<size_t>(m_iFrame)]));
}

void CGifAnimUI::PlayGif() {
  if (GetFrameCount() < 2) return;
  // Without a manager this flag is all that is recorded; DoInit sees it later and arms the timer.
  m_bPlaying = true;
  ArmTimer();
}

void CGifAnimUI::PauseGif() {
  m_bPlaying = false;
  if (m_pManager) m_pManager->KillTimer(this, kFrameTimer);
}

void CGifAnimUI::StopGif() {
  PauseGif();
  m_iFrame = 0;
  Invalidate();
}

void CGifAnimUI::DoInit() {
  LoadFrames();
  if (m_bPlaying || (m_bAutoPlay && GetFrameCount() > 1)) PlayGif();
}

void CGifAnimUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_TIMER && event.wParam == kFrameTimer) {
    if (GetFrameCount() < 2) return;
    // Wraps to the start: with three frames the index runs 0, 1, 2, 0.
    m_iFrame = (m_iFrame + 1) % GetFrameCount();
    Invalidate();
    // Each frame keeps its own delay.
    ArmTimer();
    return;
  }
  CControlUI::DoEvent(event);
}

void CGifAnimUI::SetVisible(bool bVisible) {
  CControlUI::SetVisible(bVisible);
  // Must follow the base call, because ArmTimer reads the new visibility to resume or stop.
  ArmTimer();
}

void CGifAnimUI::SetInternVisible(bool bVisible) {
  CControlUI::SetInternVisible(bVisible);
  ArmTimer();
}

void CGifAnimUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  if (std::wcscmp(pstrName, L"autoplay") == 0) {
    SetAutoPlay(ParseBool(pstrValue));
  } else if (std::wcscmp(pstrName, L"bkimage") == 0) {
    SetBkImage(pstrValue);
  } else {
    CControlUI::SetAttribute(pstrName, pstrValue);
  }
}

void CGifAnimUI::PaintBkImage(HDC hDC) {
  // A failed decode leaves no frames, so the base painting takes over.
  if (!m_bGif || GetFrameCount() == 0) {
    CControlUI::PaintBkImage(hDC);
    return;
  }
  const QImage& frame = m_frames->images[static_cast<size_t>(m_iFrame)];
  const QRect target(m_rcItem.left, m_rcItem.top, m_rcItem.Width(), m_rcItem.Height());
  hDC->save();
  hDC->setRenderHint(QPainter::SmoothPixmapTransform);
  hDC->drawImage(target, frame);
  hDC->restore();
}

}  // namespace DuiLib
