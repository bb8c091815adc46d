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
  // Areas above this one bring their controls' creators; only the program's class names
  // take one. False for any other name.
  using Creator = DuiLib::CControlUI* (*)();
  static bool SetCreator(DuiLib::LPCTSTR pstrClass, Creator create);
  // The creator a class has now; null when none or for any other name.
  static Creator GetCreator(DuiLib::LPCTSTR pstrClass);
};
