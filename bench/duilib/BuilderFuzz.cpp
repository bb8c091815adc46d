// libFuzzer entry for the skin builder: whatever the XML, building, laying out and painting
// it must neither crash nor read out of bounds. Skins come from a package anyone can edit.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

#include "duilib/UIControl.h"
#include "duilib/UIDlgBuilder.h"
#include "duilib/UIManager.h"

// Font lookups made once per process are fontconfig's to free, not ours; Qt's GUI library
// (libQt6Gui) keeps its per-thread font cache, with the FreeType faces and HarfBuzz buffers under
// it, past the static application object's end, where nothing frees it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Gui.so.6\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Only markup: a bare name would be looked up as a file.
  if (size == 0 || data[0] != '<') return 0;
  const std::wstring xml =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
          .toStdWString();
  if (xml.empty() || xml[0] != L'<') return 0;
  DuiLib::CPaintManagerUI pm;
  DuiLib::CDialogBuilder builder;
  DuiLib::CControlUI* root = builder.Create(xml.c_str(), nullptr, nullptr, &pm);
  if (!root) return 0;
  pm.AttachDialog(root);
  QImage canvas(160, 120, QImage::Format_ARGB32_Premultiplied);
  for (const DuiLib::RECT& rc : {DuiLib::RECT{0, 0, 160, 120}, DuiLib::RECT{0, 0, 7, 3}}) {
    root->SetPos(rc);
    QPainter painter(&canvas);
    root->Paint(&painter, rc);
  }
  return 0;
}
