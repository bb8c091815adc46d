#pragma once

#include <memory>

#include "duilib/UIControl.h"

namespace DuiLib {

struct TGifFrames;

// An animated picture: the frames of the GIF named by the background image play on a control
// timer with the delays the file gives, looping. "autoplay" (default true) starts it once the
// frames are loaded. As a still picture (SetBkImageType(false)) it draws the image once, like a
// background image.
class CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  // Loads the frames anew (a changed file under the same name included).
  void SetBkImage(LPCTSTR pStrImage);
  void SetBkImageType(bool bGif);
  bool IsGifBkImage() const { return m_bGif; }
  // One painter draws every image here; the switch is kept for the windows that set it.
  void SetUseGDIPaint(bool bUse) { m_bUseGdiPaint = bUse; }
  bool IsUseGDIPaint() const { return m_bUseGdiPaint; }
  void SetAutoPlay(bool bAuto) { m_bAutoPlay = bAuto; }
  bool IsAutoPlay() const { return m_bAutoPlay; }

  void PlayGif();
  void PauseGif();
  // Stops and goes back to the first frame.
  void StopGif();
  bool IsPlaying() const { return m_bPlaying; }
  int GetFrameCount() const;
  int GetCurrentFrame() const { return m_iFrame; }

  void DoInit() override;
  void DoEvent(TEventUI& event) override;
  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintBkImage(HDC hDC) override;

 private:
  static constexpr UINT kFrameTimer = 0x4F1F;
  void LoadFrames();
  void ArmTimer();

  std::unique_ptr<TGifFrames> m_frames;
  CDuiString m_sLoaded;
  int m_iFrame = 0;
  bool m_bGif = true;
  bool m_bUseGdiPaint = false;
  bool m_bAutoPlay = true;
  bool m_bPlaying = false;
};

}  // namespace DuiLib
