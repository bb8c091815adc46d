/*
 * Turns class names found in skins into controls through a table whose names are fixed and whose
 * creators can be replaced at run time. Each lookup goes through Find, so creating, registering
 * and querying agree on what a known name is. A creator is looked up when the control is
 * requested, so it must be registered before a skin that uses it is built.
 */
#include "ui/CustomCtrlBuildCallback.h"

#include "ui/RkUIList.h"
#include "ui/UIMusicWav.h"
#include "ui/VlcMediaPlayer.h"

#include <cwchar>

namespace {

using Creator = CustomCtrlBuildCallback::Creator;

struct CustomClass {
  const wchar_t* name;
  // Null until the control's area registers it; the builder then skips the element.
  Creator create;
};

CustomClass kClasses[] = {
    {L"CefBrowserCtrl", nullptr},
    {L"RkList", []() -> DuiLib::CControlUI* { return new CRkUIList(); }},
    {L"TextToAudioEditUI", nullptr},
    {L"TextToAudioPage", nullptr},
    {L"AudioToTextPage", nullptr},
    {L"VideoToAudioPage", nullptr},
    {L"VideoToTextPage", nullptr},
    {L"TaskCenterPage", nullptr},
    {L"ImageOcrTextPage", nullptr},
    {L"ImageTranslatePage", nullptr},
    {L"TextTranslatePage", nullptr},
    {L"DocTranslatetPage", nullptr},
    {L"VideoDubbingPage", nullptr},
    {L"UIMusicWav", []() -> DuiLib::CControlUI* { return new UIMusicWav(); }},
    {L"VlcMediaPlayerCtrl", []() -> DuiLib::CControlUI* { return new VlcMediaPlayer(); }},
    {L"TimeAxisUI", nullptr},
};

// Returns a pointer into the table itself, which lets SetCreator change the entry in place. The
// null check comes first because wcscmp needs a valid string.
CustomClass* Find(const wchar_t* name) {
  if (!name) return nullptr;
  for (CustomClass& c : kClasses) {
    if (std::wcscmp(c.name, name) == 0) return &c;
  }
  return nullptr;
}

}  // namespace

CustomCtrlBuildCallback* CustomCtrlBuildCallback::Instance() {
  static CustomCtrlBuildCallback instance;
  return &instance;
}

DuiLib::CControlUI* CustomCtrlBuildCallback::CreateControl(DuiLib::LPCTSTR pstrClass) {
  const CustomClass* c = Find(pstrClass);
  return c && c->create ? c->create() : nullptr;
}

bool CustomCtrlBuildCallback::SetCreator(DuiLib::LPCTSTR pstrClass, Creator create) {
  CustomClass* c = Find(pstrClass);
  if (!c) return false;
  // Replaces any earlier creator; passing null clears the entry and still returns true.
  c->create = create;
  return true;
}

CustomCtrlBuildCallback::Creator CustomCtrlBuildCallback::GetCreator(DuiLib::LPCTSTR pstrClass) {
  const CustomClass* c = Find(pstrClass);
  // Null can mean an unknown name or one without a creator; IsCustomClass tells them apart.
  return c ? c->create : nullptr;
}

bool CustomCtrlBuildCallback::IsCustomClass(DuiLib::LPCTSTR pstrClass) {
  return Find(pstrClass) != nullptr;
}
