#pragma once

#include <functional>
#include <string>

#include "duilib/UIDefs.h"

// The four catalogues a picker can show.
enum class PickerCatalogue { kAnchor, kBgMusic, kAudioEffect, kTextTemplate };

// What the catalogue pickers ask of the rest of the program, replaceable by tests. By default
// catalogue requests and downloads go to the logic manager, whose results come back to the open
// picker through the window manager; statistics go to the data-post reporter; the music file
// comes from the single-file open dialog; the emotion-voice notice is a message box with a check
// box.
struct CataloguePickerServices {
  // Answers later (or at once, when the catalogue is loaded) through the open picker's
  // SelectStatuTab and BuildGroupList.
  std::function<void(PickerCatalogue catalogue)> requestCatalogue;
  // Whether the catalogue's last request failed, and then why (as the user reads it; empty
  // when nothing more is known). A picker opened after a failure says so at once.
  std::function<bool(PickerCatalogue catalogue, std::wstring& reason)> catalogueFailed;
  // kind: 0 picture, 1 audio. Its result reaches the open picker of the caller tag.
  std::function<void(int kind, const std::string& url, const std::string& itemId,
                     const std::string& callerTag, const std::string& secondTag,
                     const std::wstring& localPath)>
      download;
  std::function<void(PickerCatalogue catalogue, const std::string& id)> reportPreview;
  // False when the user chose nothing.
  std::function<bool(DuiLib::HWND owner, std::wstring& path)> chooseMusicFile;
  // The notice before an emotion of a voice limited to short texts: true to go on; `noMore`
  // says whether "不再提示" was left ticked.
  std::function<bool(DuiLib::HWND owner, bool& noMore)> confirmEmotionNotice;
};

CataloguePickerServices& PickerServices();
// Back to the program's own services.
void ResetPickerServices();
