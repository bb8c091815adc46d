#pragma once

#include <memory>
#include <string>

#include "tts/CataloguePickerWnd.h"

// The voice picker: voices as tiles with portraits and samples; a voice with emotion styles
// opens a panel in which one emotion is chosen and its own sample played. The result is the
// voice id, or the voice id, "_" and the style id.
struct AnchorInfo;

class CSelectAnchorWnd : public CCataloguePickerWnd {
 public:
  CSelectAnchorWnd();
  ~CSelectAnchorWnd() override;

  // The window manager's entry point: false while a voice picker is open; otherwise the id is
  // replaced by the choice (empty: nothing chosen).
  static bool Open(std::string& voiceId, int mode, DuiLib::HWND parent);

  void SetSelectedId(const std::wstring& id) { _selectedId = id; }
  void SetMode(int mode) { _mode = mode; }
  std::wstring GetSelectedId() const { return _chosenId; }
  bool IsStylePlaying() const { return _isStylePlaying; }

  // Opens (open) the emotion panel of a voice, or closes it.
  void ShowStylePanel(const std::wstring& voiceId, bool open);
  // Stops (stop) or starts an emotion sample in the panel.
  void PlayStyleSample(const std::wstring& styleId, const std::wstring& file,
                       const std::wstring& voiceId, bool stop);

 protected:
  void InitWindow() override;
  std::vector<GroupRow> GroupRows() const override;
  void FillGroup(const std::wstring& groupId) override;
  bool FindSample(const std::string& id, std::string& url) const override;
  bool IsCurrentTile(const std::wstring& tileId) const override;
  std::wstring SampleLoadingText() const override { return L"正在加载主播试听声音..."; }
  std::wstring SampleFailedText() const override { return L"试听主播声音失败!"; }
  void OnDownloadResult(const DownloadFileMsg& msg, bool ok) override;
  void OnStyleSampleStopped(const std::string& voiceId, const std::string& styleId) override;
  bool OnTileNotify(void* param) override;
  void OnUseClicked(const std::wstring& id) override;
  void OnPickerNotify(const std::wstring& name, const std::wstring& type) override;

 private:
  void AddTile(const std::shared_ptr<AnchorInfo>& info);
  // Steps of a tile once its controls are built: portrait, badges, texts, marks, handlers.
  void DecorateTile(DuiLib::CContainerUI* tile, const AnchorInfo& info);
  bool OnStyleOptionNotify(void* param);
  void PreviewStyle();
  void UseStyle();
  std::wstring SelectedStyleId() const;

  DuiLib::COptionUI* _stylePlay = nullptr;
  DuiLib::CControlUI* _stylePanel = nullptr;
  DuiLib::CContainerUI* _styleOptions = nullptr;
  // The store's picture folder, looked up once per group shown instead of once per tile.
  std::wstring _portraitFolder;
  int _mode = 0;
  bool _isStylePlaying = false;
};
