#pragma once

#include <string>

#include "duilib/UIControl.h"

// The tool pages by tool index (0..9), filled at start-up by the program, which knows every
// area: the main window sits below the dubbing page and cannot name its classes. The main
// window's skin lists the pages as custom controls; each class name here builds its page
// through this table, and a page this build does not have becomes a plain notice instead of
// an empty tab.
class PageRegistry {
 public:
  using Creator = DuiLib::CControlUI* (*)();
  static constexpr int kToolCount = 10;

  // The skin class of a tool's page ("TextToAudioPage" ...), null outside 0..9.
  static const wchar_t* ClassOfTool(int tool);
  // The label the notice names the missing page by.
  static const wchar_t* NameOfTool(int tool);

  // False for an index outside 0..9.
  static bool Register(int tool, Creator create);
  static bool IsRegistered(int tool);
  // The page, or the notice when none is registered; null outside 0..9.
  static DuiLib::CControlUI* Create(int tool);
  // Hands every page class to the skin builder; call once before the main window is built. A
  // tool without an entry takes the creator its area gave the control factory.
  static void InstallSkinClasses();
  // While on, the skin builder makes a stand-in for each page instead of the page itself, so a
  // window shows its first page without building the nine others; BuildInPlaceOf makes the
  // page later with the creator that was registered when the stand-in was made.
  static void SetBuildOnDemand(bool onDemand);
  // The page (or the notice) for a stand-in, null when control is no stand-in.
  static DuiLib::CControlUI* BuildInPlaceOf(DuiLib::CControlUI* control);
  static bool IsStandIn(const DuiLib::CControlUI* control);
  // The notice for a page this build does not have.
  static DuiLib::CControlUI* CreateMissingPageNotice(int tool);
  static std::wstring MissingPageText(int tool);
};
