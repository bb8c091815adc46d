#pragma once

#include <cstdint>
#include <string>

#include "tts/CataloguePickerWnd.h"

// The background-music picker: a catalogue piece, no music ("NULL") or a music file of the
// user's own. Outside mode 1 a piece is handed back only once its file is on disk.
class CSelectBgmWnd : public CCataloguePickerWnd {
 public:
  static constexpr std::uint64_t kMaxOwnMusicBytes = 10485760;

  CSelectBgmWnd();
  ~CSelectBgmWnd() override;

  // The window manager's entry point: false while a music picker is open; otherwise the id
  // is replaced by the choice and the path by its local file (when the mode needs one).
  static bool Open(std::wstring& musicId, int mode, std::wstring& localPath);

  void SetSelectedId(const std::wstring& id) { _selectedId = id; }
  void SetMode(int mode) { _mode = mode; }
  std::wstring GetSelectedId() const { return _chosenId; }
  std::wstring GetLocalMusicPath() const { return _localMusicPath; }

  // A music file of the user's own (the upload button).
  void ChooseOwnMusic();

 protected:
  std::vector<GroupRow> GroupRows() const override;
  int FirstGroupIndex(int rowCount) const override;
  void FillGroup(const std::wstring& groupId) override;
  bool FindSample(const std::string& id, std::string& url) const override;
  std::wstring SampleLoadingText() const override { return L"正在加载音乐..."; }
  std::wstring SampleFailedText() const override { return L"试听音乐失败!"; }
  void OnDownloadResult(const DownloadFileMsg& msg, bool ok) override;
  void OnUseClicked(const std::wstring& id) override;
  void OnSelectChanged(DuiLib::COptionUI* option) override;
  void OnPickerNotify(const std::wstring& name, const std::wstring& type) override;

 private:
  void Finish(const std::wstring& id, const std::wstring& localPath);

  int _mode = 1;
  std::wstring _localMusicPath;
};
