#pragma once

#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "duilib/CDuiString.h"
#include "duilib/UIDefs.h"
#include "duilib/UIResourcePackage.h"

namespace DuiLib {

class CSkinTemplate;

// The process-wide resources behind CPaintManagerUI's static functions (internal).
struct UIResources {
  CResourcePackage package;
  CDuiString instancePath;
  CDuiString resourcePath;
  std::string baseFolder;
  CDuiString textPath;
  CDuiString colorPath;
  bool textLoaded = false;
  bool colorLoaded = false;
  std::map<std::wstring, std::wstring> texts;
  std::map<std::wstring, DWORD> colors;
  std::function<CDuiString(const CDuiString&)> replaceProductName;
  QHash<QString, QPixmap> images;
  // Images found missing or unreadable, so that each is reported once: a control draws its
  // images at every paint.
  QSet<QString> missingImages;
  // Pictures (by their plain name) without a double-size one ("@2x"): most have none, and looking
  // again at every paint would read the package for each of them.
  QSet<QString> absentDoubles;
  // Parsed skin files by the name they were asked by; emptied with `images`.
  std::unordered_map<std::wstring, std::shared_ptr<const CSkinTemplate>> skins;
  // Counts the changes of anything above or of a window's fonts and default colours.
  unsigned serial = 0;

  static UIResources& Get();
  void ForgetImages();
  void LoadTexts();
  void LoadColors();
};

}  // namespace DuiLib
