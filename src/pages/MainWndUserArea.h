#pragma once

#include <string>

#include "duilib/UIManager.h"
#include "pages/IMainWndHost.h"

// The title area's user display, the two QR panels and the two advert surfaces of the main
// window, on the controls of its skin.
class MainWndUserArea {
 public:
  MainWndUserArea(DuiLib::CPaintManagerUI& pm, IMainWndHost& host) : _pm(pm), _host(host) {}

  void ShowUser(const IMainWndHost::User& user);
  void ShowLoggedOut();

  void ShowSideAdvert(bool show, const std::wstring& imagePath, const std::wstring& clickUrl,
                      int imageWidth, int imageHeight);
  // True when the advert was shown (and so counts as one pop).
  bool ShowAlertAdvert(bool show, const std::wstring& imagePath, const std::wstring& clickUrl,
                       int imageWidth, int imageHeight);
  // Stretches a visible alert advert over the window again and centres its box.
  void RecenterAlertAdvert();

  // Mouse enter or leave on a QR button or its panel; `enterButton` is true only for an enter
  // on the button.
  void OnQrMouse(const wchar_t* panelName, const wchar_t* buttonName, bool enterButton,
                 const std::wstring& image);
  // Return or space on a QR button: its panel shows as under the pointer, or hides when it is
  // shown already.
  void ToggleQrPanel(const wchar_t* panelName, const wchar_t* buttonName,
                     const std::wstring& image);
  // A click or touchpad tap on a QR button toggles its panel as Return does, except the first
  // one after the pointer came in: that pointer opened the panel already, and the tap meant it.
  void ClickQrButton(const wchar_t* panelName, const wchar_t* buttonName,
                     const std::wstring& image);
  // True when the panel was shown.
  bool HideQrPanel(const wchar_t* panelName);

  // An image description for a local file; empty when the path would break the description.
  static std::wstring FileImage(const std::wstring& path, const wchar_t* dest);

 private:
  DuiLib::CControlUI* Find(const wchar_t* name) const { return _pm.FindControl(name); }
  void ShowQrPanel(DuiLib::CControlUI* panel, DuiLib::CControlUI* button,
                   const std::wstring& image);

  DuiLib::CPaintManagerUI& _pm;
  IMainWndHost& _host;
  int _alertImageWidth = 0;
  int _alertImageHeight = 0;
  // The QR panel the pointer's entering opened and no click has answered yet.
  const DuiLib::CControlUI* _qrOpenedByPointer = nullptr;
};
