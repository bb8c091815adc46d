#pragma once

// The about and settings window (CAboutWnd) while it is open.
class IAboutWnd {
 public:
  virtual ~IAboutWnd() = default;

  // Selects the user-centre tab by whether a user is logged in and refreshes it.
  virtual void OnLoginStateChanged() = 0;
};
