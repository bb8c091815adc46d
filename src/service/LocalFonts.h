#pragma once

#include <string>
#include <vector>

#include "service/HttpExchange.h"

// The subtitle fonts the local service hands out under "/font/": of the client's downloadable
// fonts, those that a font installed on this machine draws (the Noto CJK faces are the same
// design as the Source Han fonts the client names). Each is served as a file of one font, the
// form the client registers; a font this machine cannot draw is not served at all.
namespace standin {

struct LocalFont {
  std::string path;    // the address path, as the client asks for it: "/font/font1.ttf"
  std::string family;  // the installed family that draws it
  std::string style;
  std::string file;   // the installed font file, perhaps a collection
  unsigned face = 0;  // the font's place in that file
};

class LocalFonts {
 public:
  // Looks the fonts up among the installed ones.
  LocalFonts();

  const std::vector<LocalFont>& Fonts() const { return _fonts; }
  // GET or HEAD "/font/<name>": the font as a file of its own; 404 for a font not served.
  Reply Serve(const RecordedRequest& request) const;

 private:
  std::vector<LocalFont> _fonts;
};

// The font at `face` of a font file as a file of its own: a collection's member with its tables
// copied out, a single font file unchanged. Empty when the bytes hold no such font.
std::string SingleFontFile(const std::string& bytes, unsigned face);

}  // namespace standin
