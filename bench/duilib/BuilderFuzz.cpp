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

// Font lookups made once per process are fontconfig's to free, not ours. Qt's GUI library keeps
// its font cache per thread, past the static application object's end, where nothing frees it:
// the FreeType record (QFreetypeFace::getFace), the font engines it loads (QFontDatabasePrivate's
// load and findFont, and the fallback engines of QFontEngineMulti::stringToCMap), their glyph
// sets (QFontEngineFT::loadGlyph and TransformedGlyphSets::findSet), the HarfBuzz fonts made for
// them (hb_qt_font_get_for_engine, hb_font_set_user_data), and the family names in its keys,
// shared with the fonts they came from (QFont::QFont). Only what those functions allocate is
// passed over: a block our code allocates is reported wherever it lies. Qt's frames carry no
// frame pointers, so a block's stack reaches those functions only through the slower unwinder.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:QFreetypeFace::getFace\n"
         "leak:QFontDatabasePrivate::load\n"
         "leak:QFontDatabasePrivate::findFont\n"
         "leak:QFontEngineMulti::stringToCMap\n"
         "leak:QFontEngineFT::loadGlyph\n"
         "leak:QFontEngineFT::TransformedGlyphSets::findSet\n"
         "leak:hb_qt_font_get_for_engine\n"
         "leak:hb_font_set_user_data\n"
         "leak:QFont::QFont\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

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
