#pragma once

#include <string>

#include "tts/CataloguePickerWnd.h"

// The sound-effect picker: effects as tiles with samples; the result is the effect id that the
// editors turn into an audio tag.
class CSelectAudioEffectWnd : public CCataloguePickerWnd {
 public:
  CSelectAudioEffectWnd();
  ~CSelectAudioEffectWnd() override;

  // The window manager's entry point: false while an effect picker is open.
  static bool Open(DuiLib::HWND parent, std::string& effectId);

  std::wstring GetSelectedId() const { return _chosenId; }

 protected:
  std::vector<GroupRow> GroupRows() const override;
  void FillGroup(const std::wstring& groupId) override;
  bool FindSample(const std::string& id, std::string& url) const override;
  std::wstring SampleLoadingText() const override { return L"正在加载音效..."; }
  std::wstring SampleFailedText() const override { return L"试听音效失败!"; }
  void OnUseClicked(const std::wstring& id) override;
};
