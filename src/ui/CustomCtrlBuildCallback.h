#pragma once

#include "duilib/UIDlgBuilder.h"

// The program's own control classes in skins. Every other class name gives null, so the
// builder makes its own control (or skips an unknown element).
class CustomCtrlBuildCallback : public DuiLib::IDialogBuilderCallback {
 public:
  static CustomCtrlBuildCallback* Instance();
  DuiLib::CControlUI* CreateControl(DuiLib::LPCTSTR pstrClass) override;
  // Whether the name is one of the program's classes (compared exactly, case-sensitive).
  static bool IsCustomClass(DuiLib::LPCTSTR pstrClass);
  // Controls of the areas above this one register here at start-up, since this area cannot
  // include them. Only the program's class names are accepted; false for any other.
  using Creator = DuiLib::CControlUI* (*)();
  static bool SetCreator(DuiLib::LPCTSTR pstrClass, Creator create);
};
