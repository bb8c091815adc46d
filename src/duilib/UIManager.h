#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"
#include "duilib/UIEvents.h"
#include "duilib/UIFocusNavigator.h"

class QFont;
class QPixmap;

namespace DuiLib {

class CControlUI;
struct TImageInfo;

// Per-window manager of a control tree: layout, painting, input routing, focus, timers and
// notifications. The static part holds the process-wide resources: the skin package, fonts,
// the colour and text tables.
class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // ---- process-wide resources ----
  static void SetInstance(void* instance);
  static CDuiString GetInstancePath();
  // A folder of skins (development builds); the package base folder applies to it too.
  static void SetResourcePath(LPCTSTR path);
  static CDuiString GetResourcePath();
  // The skin package as a zip in memory; the caller keeps the bytes alive.
  static bool SetResourceZip(const void* data, unsigned int size);
  static bool SetResourceZip(LPCTSTR zipPath);
  // The folder inside the package that every skin path is relative to ("QvAudio").
  static void SetResourceZipBaseDepth(LPCTSTR baseFolder);
  // Reads a skin file; "\" and "/" are both separators. An absolute path reads the disk.
  static bool LoadResourceFile(const CDuiString& path, std::string& bytes);
  static void SetXmlTextPath(LPCTSTR path);
  static void SetXmlColorPath(LPCTSTR path);
  static CDuiString GetXmlText(LPCTSTR id);
  static bool GetXmlColor(LPCTSTR name, DWORD& color);
  // Titles and texts pass through this when set (brand words of the current channel).
  static void SetReplaceProductNameCallback(std::function<CDuiString(const CDuiString&)> fn);
  static CDuiString ReplaceProductName(const CDuiString& text);
  // Drops every process-wide resource (tests start from a clean state).
  static void Term();
  // Changes whenever a skin resource, a window's font or default colour changes: a picture
  // kept of a control is stale once this moves on.
  static unsigned GetResourceSerial();

  // ---- the window ----
  void Init(HWND hWnd, LPCTSTR pstrName = nullptr);
  HWND GetPaintWindow() const { return m_hWndPaint; }
  bool IsBeingDestroyed() const { return m_bBeingDestroyed; }
  void SetBeingDestroyed() { m_bBeingDestroyed = true; }

  SIZE GetClientSize() const;
  SIZE GetInitSize() const { return m_szInitWindowSize; }
  void SetInitSize(int cx, int cy);
  RECT GetSizeBox() const { return m_rcSizeBox; }
  void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
  RECT GetCaptionRect() const { return m_rcCaption; }
  void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
  SIZE GetRoundCorner() const { return m_szRoundCorner; }
  void SetRoundCorner(int cx, int cy);
  // The one-pixel frame drawn instead of the shadow where no compositor runs (0: none set).
  DWORD GetWindowBorderColor() const { return m_dwWindowBorderColor; }
  void SetWindowBorderColor(DWORD color) { m_dwWindowBorderColor = color; }
  SIZE GetMinInfo() const { return m_szMinWindow; }
  void SetMinInfo(int cx, int cy) { m_szMinWindow = {cx, cy}; }
  SIZE GetMaxInfo() const { return m_szMaxWindow; }
  void SetMaxInfo(int cx, int cy) { m_szMaxWindow = {cx, cy}; }
  void SetWindowAttribute(LPCTSTR pstrName, LPCTSTR pstrValue);

  // ---- fonts and images ----
  void SetDefaultFont(LPCTSTR name, int size, bool bold, bool underline, bool italic);
  void AddFont(int id, LPCTSTR name, int size, bool bold, bool underline, bool italic);
  // Font by index ("font" attribute); -1 or an unknown index gives the default font.
  const QFont& GetFont(int index) const;
  // A pop-up of a control (a drop-down) draws with the fonts and text colours of its owner.
  void CopyFontsFrom(const CPaintManagerUI& other);
  DWORD GetDefaultFontColor() const { return m_dwDefaultFontColor; }
  DWORD GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
  DWORD GetDefaultLinkFontColor() const { return m_dwDefaultLinkFontColor; }
  void SetDefaultFontColor(DWORD c);
  void SetDefaultDisabledColor(DWORD c);
  void SetDefaultLinkFontColor(DWORD c);
  // Image by package path or absolute file; cached until RemoveImage. Above a scale of 1 the
  // picture of twice the size ("name@2x.png" beside "name.png") where the skin has one, with
  // a device pixel ratio of 2: its size and any source rectangle stay those of the plain one.
  const QPixmap* GetImage(const CDuiString& path, double scale = 1.0);
  void RemoveImage(const CDuiString& path);
  void RemoveAllImages();
  // Attributes applied to every control of a class before its own ("Default" elements).
  void AddDefaultAttributeList(LPCTSTR controlName, LPCTSTR attrs);
  CDuiString GetDefaultAttributeList(LPCTSTR controlName) const;

  // ---- the control tree ----
  bool AttachDialog(CControlUI* pControl);
  CControlUI* GetRoot() const { return m_pRoot; }
  bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
  // Called by a control's destructor so nothing points at it any more.
  void ReapObjects(CControlUI* pControl);
  void AddDelayedCleanup(CControlUI* pControl);
  CControlUI* FindControl(LPCTSTR pstrName) const;
  CControlUI* FindControl(POINT pt) const;
  CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
  void NameChanged(CControlUI* pControl, const CDuiString& oldName);

  CControlUI* GetFocus() const { return m_pFocus; }
  void SetFocus(CControlUI* pControl);
  // Where the keys go: every rule of it, and its documentation, is the navigator's.
  CFocusNavigator& Navigator() { return *m_focus; }
  const CFocusNavigator& Navigator() const { return *m_focus; }
  // While a key is handled: what the controls send in answer says it came from the keyboard,
  // with the keys held (TNotifyUI::bFromKeyboard, wKeyState). The mark found before comes back
  // at the scope's end, unless the manager went meanwhile (a handler may close the window).
  class KeyScope {
   public:
    KeyScope(CPaintManagerUI& pm, WORD keyState);
    ~KeyScope();
    KeyScope(const KeyScope&) = delete;
    KeyScope& operator=(const KeyScope&) = delete;

   private:
    CPaintManagerUI& m_pm;
    std::weak_ptr<bool> m_alive;
    bool m_bWasHandling;
    WORD m_wWasKeyState;
  };
  // No control is lit as under the pointer (the keys light one of their own).
  void ClearHover() { SetHover(nullptr, {}); }
  // The focus frame's two rings (CFocusNavigator::PaintCue).
  static constexpr DWORD kFocusCueOuterColor = 0xFF0B1F40;
  static constexpr DWORD kFocusCueInnerColor = 0xFFFFFFFF;
  void SetCapture();
  void ReleaseCapture();
  bool IsCaptured() const { return m_bMouseCapture; }
  void SetCursor(int cursor);

  void NeedUpdate() { m_bUpdateNeeded = true; }
  void Invalidate();
  void Invalidate(const RECT& rcItem);
  // Lays out now what is pending (tests and measurements read positions right after).
  void UpdateLayout();

  // ---- notifications, timers, messages ----
  bool AddNotifier(INotifyUI* pControl);
  bool RemoveNotifier(INotifyUI* pControl);
  void SendNotify(TNotifyUI& msg, bool bAsync = false);
  void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                  bool bAsync = false);
  bool AddMessageFilter(IMessageFilterUI* pFilter);
  bool RemoveMessageFilter(IMessageFilterUI* pFilter);

  bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
  bool KillTimer(CControlUI* pControl, UINT nTimerID);
  void KillTimer(CControlUI* pControl);
  void RemoveAllTimers();

  // The window's messages: layout on WM_SIZE, painting on WM_PAINT, mouse and keys to
  // controls as TEventUIs. Returns true when the message was consumed.
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Delivers an event as the window's routing does (hover, capture and focus included).
  void DispatchEvent(TEventUI& event);
  CDuiString GetToolTipAt(POINT pt) const;

 private:
  friend class CControlUI;
  friend class CFocusNavigator;
  struct Impl;
  // Every control that points at this manager is known to it: the manager clears those
  // pointers when it goes, so that a control deleted then or later calls nothing on it.
  void ControlAttached(CControlUI* pControl);
  void ControlDetached(CControlUI* pControl);
  void DetachAllControls();
  void PaintTree(HDC hDC, const RECT& rcPaint);
  // Expires when this manager goes (a handler may close its window).
  std::weak_ptr<bool> AliveToken() const;
  void SetHover(CControlUI* pControl, POINT pt);
  // One handler a window message (MessageHandler chooses); true when the message was consumed.
  bool OnPaintMessage();
  bool OnSizeMessage();
  bool OnMouseMoveMessage(POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnButtonDownMessage(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnButtonUpMessage(POINT pt, WPARAM wParam, LPARAM lParam);
  bool OnContextMenuMessage(POINT pt);
  bool OnWheelMessage(POINT pt, WPARAM wParam);
  bool OnKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void FlushAsyncNotify();

  std::unique_ptr<Impl> d;
  // The focus state and every rule of where the keys go.
  std::unique_ptr<CFocusNavigator> m_focus;
  HWND m_hWndPaint = nullptr;
  CControlUI* m_pRoot = nullptr;
  CControlUI* m_pFocus = nullptr;
  CControlUI* m_pEventHover = nullptr;
  CControlUI* m_pEventClick = nullptr;
  bool m_bMouseCapture = false;
  bool m_bUpdateNeeded = true;
  bool m_bFirstLayout = true;
  bool m_bBeingDestroyed = false;
  // While a key is handled (KeyScope): what it makes the controls send says so.
  bool m_bHandlingKey = false;
  WORD m_wHandlingKeyState = 0;
  SIZE m_szInitWindowSize;
  SIZE m_szMinWindow;
  SIZE m_szMaxWindow;
  SIZE m_szRoundCorner;
  RECT m_rcSizeBox;
  RECT m_rcCaption;
  DWORD m_dwDefaultFontColor = 0xFF000000;
  DWORD m_dwDefaultDisabledColor = 0xFFA7A6AA;
  DWORD m_dwDefaultLinkFontColor = 0xFF0000FF;
  DWORD m_dwWindowBorderColor = 0;
};

}  // namespace DuiLib
