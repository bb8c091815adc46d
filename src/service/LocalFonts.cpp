#include "service/LocalFonts.h"

#include <fontconfig/fontconfig.h>

#include <cstdint>
#include <fstream>

namespace standin {
namespace {

// The client's fonts that an installed font draws, with the faces that may stand in for each,
// best first. "粗" is the heavy weight; the lighter weights come with the extra CJK package.
struct Choice {
  const char* path;
  std::vector<std::pair<const char*, const char*>> faces;  // family, style
};

const std::vector<Choice>& Choices() {
  static const std::vector<Choice> kChoices = {
      {"/font/font1.ttf", {{"Noto Sans CJK SC", "Regular"}}},
      {"/font/font5.ttf", {{"Noto Sans CJK SC", "Black"}, {"Noto Sans CJK SC", "Bold"}}},
      {"/font/font6.ttf", {{"Noto Sans CJK SC", "Light"}}},
      {"/font/font4.ttf", {{"Noto Serif CJK SC", "Regular"}}},
      {"/font/font2.ttf", {{"Noto Serif CJK SC", "Black"}, {"Noto Serif CJK SC", "Bold"}}},
      {"/font/font3.ttf", {{"Noto Serif CJK SC", "Light"}}},
  };
  return kChoices;
}

// The installed file and face of exactly that family and style; false when none is installed
// (fontconfig's listing, unlike its matching, never substitutes another font).
bool FindInstalled(const char* family, const char* style, std::string& file, unsigned& face) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  bool ok = false;
  for (int i = 0; found && i < found->nfont && !ok; ++i) {
    FcChar8* path = nullptr;
    int index = 0;
    if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &path) != FcResultMatch) continue;
    if (FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    file = reinterpret_cast<const char*>(path);
    // The upper half numbers the instances of a variable font; a whole face is wanted.
    face = static_cast<unsigned>(index) & 0xFFFFu;
    ok = true;
  }
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return ok;
}

std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
  return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

void Write32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

void Write16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value >> 8);
  bytes[at + 1] = static_cast<char>(value);
}

// A font file of tens of megabytes in one read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
  return bytes;
}

}  // namespace

std::string SingleFontFile(const std::string& bytes, unsigned face) {
  if (bytes.size() < 12) return {};
  std::size_t directory = 0;
  if (bytes.compare(0, 4, "ttcf") == 0) {
    const std::uint32_t count = Read32(bytes, 8);
    if (face >= count || 12 + 4 * std::size_t{count} > bytes.size()) return {};
    directory = Read32(bytes, 12 + 4 * std::size_t{face});
  } else {
    return face == 0 ? bytes : std::string();
  }
  if (directory + 12 > bytes.size()) return {};
  const std::uint16_t tables = Read16(bytes, directory + 4);
  const std::size_t records = directory + 12;
  if (tables == 0 || records + 16 * std::size_t{tables} > bytes.size()) return {};

  // The member's directory as a font file's own, its tables after it, each on a 4-byte bound.
  std::string out(12 + 16 * std::size_t{tables}, '\0');
  out.replace(0, 4, bytes, directory, 4);
  Write16(out, 4, tables);
  std::uint16_t power = 1;
  std::uint16_t log = 0;
  while (power * 2 <= tables) power *= 2, ++log;
  Write16(out, 6, static_cast<std::uint16_t>(power * 16));
  Write16(out, 8, log);
  Write16(out, 10, static_cast<std::uint16_t>(tables * 16 - power * 16));
  std::size_t head = std::string::npos;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = records + 16 * i;
    const std::uint32_t offset = Read32(bytes, record + 8);
    const std::uint32_t length = Read32(bytes, record + 12);
    if (std::size_t{offset} + length > bytes.size()) return {};
    const std::size_t at = out.size();
    out.replace(12 + 16 * i, 8, bytes, record, 8);  // tag and checksum
    Write32(out, 12 + 16 * i + 8, static_cast<std::uint32_t>(at));
    Write32(out, 12 + 16 * i + 12, length);
    out.append(bytes, offset, length);
    out.append((4 - out.size() % 4) % 4, '\0');
    if (bytes.compare(record, 4, "head") == 0 && length >= 12) head = at;
  }
  // The whole file's checksum is kept in its "head" table, as a font file's own.
  if (head != std::string::npos) {
    Write32(out, head + 8, 0);
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < out.size(); at += 4) sum += Read32(out, at);
    Write32(out, head + 8, 0xB1B0AFBAu - sum);
  }
  return out;
}

LocalFonts::LocalFonts() {
  FcInit();
  for (const Choice& choice : Choices()) {
    for (const auto& [family, style] : choice.faces) {
      LocalFont font{choice.path, family, style, {}, 0};
      if (!FindInstalled(family, style, font.file, font.face)) continue;
      _fonts.push_back(std::move(font));
      break;
    }
  }
}

Reply LocalFonts::Serve(const RecordedRequest& request) const {
  const std::string path = request.Path();
  for (const LocalFont& font : _fonts) {
    if (font.path != path) continue;
    std::string bytes = SingleFontFile(ReadFile(font.file), font.face);
    if (bytes.empty()) return Reply::Status(500, "the font file cannot be read");
    Reply reply = Reply::Status(200, std::move(bytes));
    reply.headers.emplace_back("Content-Type", "application/octet-stream");
    return reply;
  }
  return Reply::Status(404, "not found");
}

}  // namespace standin
