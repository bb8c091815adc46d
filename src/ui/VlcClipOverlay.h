#pragma once

#include "duilib/UIDefs.h"
#include "imaging/GdiText.h"

#include <QFont>
#include <QImage>
#include <QSize>

#include <cstdint>
#include <list>
#include <memory>
#include <string>

// One element over the video (kind 6: a caption).
struct SlectAreaInfo {
  std::string id;
  int kind = 6;
  DuiLib::RECT rect;  // thousandths of a pixel, relative to the video area's top-left corner
  std::wstring text;
  std::wstring font;
  int fontSize = 24;
  int displayFontSize = 24;
  int alpha = 255;
  int colour = 0;  // 0x00RRGGBB
  std::wstring imagePath;
  int frameIndex = 0;
  int timerId = -1;
};

// The captions of the video player: their list (newest first), the control-wide text settings,
// the fit of each caption's font to the on-screen scale and the picture they are drawn into.
// Positions given by the page are in the picture's display pixels; the overlay keeps them in
// thousandths of a pixel of the area the video is painted in.
class VlcClipOverlay {
 public:
  VlcClipOverlay() = default;
  ~VlcClipOverlay() = default;
  VlcClipOverlay(const VlcClipOverlay&) = delete;
  VlcClipOverlay& operator=(const VlcClipOverlay&) = delete;

  // The area the video is painted in and the picture size as the page sees it.
  void SetVideoArea(int width, int height) { _areaWidth = width, _areaHeight = height; }
  void SetDisplaySize(int width, int height) { _displayWidth = width, _displayHeight = height; }
  int AreaWidth() const { return _areaWidth; }

  DuiLib::RECT VideoRectToClip(const DuiLib::RECT& rc) const;
  bool FitClipTextFont(SlectAreaInfo& element);
  QSize MeasureText(const std::wstring& text) const;

  std::string AddClipText(const DuiLib::RECT& rc, const std::wstring& text);
  bool SetClipElementText(const std::string& id, const std::wstring& text);
  bool SetClipElementRect(const std::string& id, const DuiLib::RECT& rc);
  bool RemoveClipElement(const std::string& id);
  std::wstring GetClipElementText(const std::string& id) const;
  // True when the settings changed.
  bool SetTextFont(const std::wstring& font, int size, int colour, int alpha);
  // The video area's width changed from oldWidth: positions follow by the width ratio.
  void ScaleElements(int oldWidth, int newWidth);
  void Clear() { _elements.clear(); }
  bool Empty() const { return _elements.empty(); }
  const std::list<std::shared_ptr<SlectAreaInfo>>& Elements() const { return _elements; }

  // Draws every caption into a picture of the given size; counts the draws.
  void Draw(int width, int height);
  const QImage& Picture() const { return _picture; }
  int DrawCount() const { return _drawCount; }

  std::wstring _fontName;
  int _fontSize = -1;
  int _textColor = static_cast<int>(0xFFFFFFFF);
  int _textAlpha = 255;

 private:
  QFont MakeFont(const std::wstring& name, int pixelSize) const;
  // A font file that did not load leaves an empty collection: nothing is measured or drawn.
  bool FontUnusable() const { return _privateFonts && _privateFonts->GetFamilyCount() == 0; }
  std::shared_ptr<SlectAreaInfo> Find(const std::string& id) const;

  std::list<std::shared_ptr<SlectAreaInfo>> _elements;
  int _areaWidth = 0;
  int _areaHeight = 0;
  int _displayWidth = 0;
  int _displayHeight = 0;
  // The caption font's file, registered for this program only.
  std::unique_ptr<PrivateFontCollection> _privateFonts;
  QImage _picture;
  int _drawCount = 0;
};
