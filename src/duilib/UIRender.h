#pragma once

#include <vector>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"

namespace DuiLib {

class CPaintManagerUI;

// An image description: "file='a.png' source='l,t,r,b' dest='l,t,r,b' corner='l,t,r,b'
// fade='255' hole='false' xtiled='false' ytiled='false' mask='#FFFF00FF'", or a bare path.
// The mask colour's pixels are drawn transparent.
struct TDrawInfo {
  CDuiString sFile;
  RECT rcSource;  // empty: the whole image
  RECT rcDest;    // empty: the whole item
  RECT rcCorner;  // nine-patch margins in image pixels
  BYTE uFade = 255;
  bool bHole = false;
  bool bTiledX = false;
  bool bTiledY = false;
  bool bHasSource = false;
  bool bHasDest = false;
  DWORD dwMask = 0;
  bool bHasMask = false;
};

bool ParseDrawInfo(const CDuiString& description, TDrawInfo& info);

// A link placed by rich-text drawing, for hit tests and "link" notifications.
struct TLinkInfo {
  RECT rc;
  CDuiString sLink;
  int index = 0;
};

class CRenderEngine {
 public:
  static void DrawColor(HDC hDC, const RECT& rc, DWORD color);
  static void DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical);
  static void DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
  static void DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize,
                            DWORD dwPenColor);
  static void FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD color);
  static void DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor);
  // Draws the described image into rcItem (dest is relative to it); false when it has no file.
  static bool DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem,
                              const RECT& rcPaint, const CDuiString& description);
  static void DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, const CDuiString& text,
                       DWORD dwTextColor, int iFont, UINT uStyle);
  // Rich text with {f n}{c #rrggbb}{b}{i}{u}{a link}{n}; with bAngles "<" opens tags too.
  // The links placed are returned in pLinks, one rectangle per line a link is on. iLinkRoom
  // keeps that many blank pixels on either side of every link, and half as many above and
  // below every line, for a frame drawn around a link.
  static void DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc,
                           const CDuiString& text, DWORD dwTextColor, int iFont, UINT uStyle,
                           std::vector<TLinkInfo>* pLinks, bool bAngles = false, int iLinkRoom = 0);
  // Size of the text in rc's width (height grows with wrapping when uStyle allows it).
  static SIZE GetTextSize(CPaintManagerUI* pManager, const CDuiString& text, int iFont, UINT uStyle,
                          int width, bool bHtml, bool bAngles = false, int iLinkRoom = 0);
};

}  // namespace DuiLib
