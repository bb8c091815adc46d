#pragma once

#include <vector>

#include "duilib/UILabel.h"
#include "duilib/UIRender.h"

namespace DuiLib {

// Multi-line rich text: {f n}{c #rrggbb}{a target}..{/a} markup; a click on a link sends
// "link" with wParam = the link's index.
class CTextUI : public CLabelUI {
 public:
  CTextUI();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  int GetLinkCount() const { return static_cast<int>(m_aLinks.size()); }
  CDuiString GetLinkContent(int iIndex) const;
  RECT GetLinkRect(int iIndex) const;
  // Caps how many links (in text order) are clickable; links past the cap are drawn as text.
  // Without a cap every link counts.
  void SetUseMaxLink(bool bUseMaxLink, int nMaxLink);
  // "linkkeys": the links are reached from the keyboard. The text is one Tab stop; the arrows,
  // Home and End walk its links, with the focus frame on the focused one, and Return or space
  // sends "link" for it as a click does.
  void SetLinkKeys(bool bLinkKeys);
  // The link the keys stand on; -1 before the text had the focus.
  int GetFocusedLink() const { return m_iFocusLink; }
  bool IsKeyboardStop() const override;
  RECT GetFocusCueRect() const override;

  void DoEvent(TEventUI& event) override;
  // Without a fixed height: the height of the whole text wrapped in the available width.
  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintText(HDC hDC) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 private:
  int LinkAt(POINT pt) const;
  // Blank pixels kept around each link for the keys' frame (none without "linkkeys").
  int LinkRoom() const;
  // The clickable links' indexes in reading order (a wrapped link has several rectangles).
  std::vector<int> LinkOrder() const;
  void FocusLink(int iIndex);
  std::vector<TLinkInfo> m_aLinks;
  int m_iPressedLink = -1;
  bool m_bUseMaxLink = false;
  int m_nMaxLink = 0;
  bool m_bLinkKeys = false;
  int m_iFocusLink = -1;
};

}  // namespace DuiLib
