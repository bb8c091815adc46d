/*
 * Turns a synthesis request, either an SSML document or a map of fields, into a flat list of
 * pieces with the voice, silences and music around it. Both parsers load XML with pugixml and hand
 * the root element to ScriptBuilder, which walks the tree depth first and appends pieces in
 * document order. Prosody goes down by value, so an element's factors reach its descendants and
 * end with it. The field parser sets some values before its walk and some after, and that order
 * decides whether a field or an element in the text wins.
 */
#include "service/SpeechScript.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace standin {
namespace {

constexpr int kMaxPauseMs = 10000;
constexpr int kMaxSilenceMs = 10000;

// Compares what follows the first colon, so "x:silence" matches "silence" whatever the prefix;
// pugixml does not resolve namespaces. Case counts.
bool IsNamed(const pugi::xml_node& node, const char* name) {
  const char* full = node.name();
  const char* colon = std::strchr(full, ':');
  return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

// Writes into the caller's script, which must outlive the builder. Pieces are appended to those
// already there; nothing is cleared first.
class ScriptBuilder {
 public:
  explicit ScriptBuilder(SpeechScript& script) : _script(script) {}

  void Walk(const pugi::xml_node& node, SpeechProsody prosody) {
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        AddText(child.value(), prosody);
        continue;
      }
      if (child.type() != pugi::node_element) continue;
      if (IsNamed(child, "voice")) {
        // The first non-empty name wins. Text in later voice elements is still read, but the
        // script keeps a single voice.
        if (_script.voice.empty()) _script.voice = child.attribute("name").as_string();
        Walk(child, prosody);
      } else if (IsNamed(child, "prosody")) {
        SpeechProsody inner = prosody;
        // Nested factors multiply: "+20%" inside "-50%" gives 0.5 * 1.2 = 0.6. A missing attribute
        // reads as an empty string, whose fallback of 1.0 leaves the outer factor alone.
        inner.rate *= ParseProsodyValue(child.attribute("rate").as_string(), 1.0, false);
        inner.volume *= ParseProsodyValue(child.attribute("volume").as_string(), 1.0, true);
        inner.pitch *= ParseProsodyValue(child.attribute("pitch").as_string(), 1.0, false);
        Walk(child, inner);
      } else if (IsNamed(child, "break")) {
        int ms = ParseTimeMs(child.attribute("time").as_string());
        // A missing or unreadable time comes back as -1 and lets the strength decide; "0ms" is a
        // valid time and stays a pause of nothing.
        if (ms < 0) ms = StrengthMs(child.attribute("strength").as_string());
        AddPause(ms);
      } else if (IsNamed(child, "silence")) {
        const std::string type = child.attribute("type").as_string();
        // The -1 of an unreadable value is clamped to 0, so it means no silence.
        const int ms =
            std::clamp(ParseTimeMs(child.attribute("value").as_string()), 0, kMaxSilenceMs);
        // Matched by prefix, so a type with a suffix after "Leading" or "Tailing" counts as well;
        // other types change nothing.
        if (type.rfind("Leading", 0) == 0) _script.leadingMs = ms;
        if (type.rfind("Tailing", 0) == 0) _script.trailingMs = ms;
      } else if (IsNamed(child, "backgroundaudio")) {
        _script.backgroundUrl = child.attribute("src").as_string();
        _script.backgroundVolume = std::clamp(child.attribute("volume").as_double(1.0), 0.0, 1.0);
      } else if (IsNamed(child, "audio") || IsNamed(child, "soundEvent")) {
        // The children are not walked, so text inside the element is not spoken.
        SpeechPiece piece;
        piece.kind = SpeechPiece::Kind::Sound;
        piece.text = child.attribute("src").as_string();
        _script.pieces.push_back(std::move(piece));
      } else if (IsNamed(child, "sub") && child.attribute("alias")) {
        // The alias replaces the element's own text. Without an alias attribute the element falls
        // through to the last branch and its content is read.
        AddText(child.attribute("alias").as_string(), prosody);
      } else if (const NumberReading reading = SayAsReading(child);
                 reading != NumberReading::Plain) {
        // The content is flattened into one piece, because the reading applies to the number as a
        // whole, even where inner elements divide it.
        AddText(TextOf(child), prosody, reading);
      } else if (IsNamed(child, "p") || IsNamed(child, "s")) {
        // Closed on both sides, so that text before the element does not run into its first
        // sentence, nor its last into what follows.
        EndSentence();
        Walk(child, prosody);
        EndSentence();
      } else {
        // Other say-as, phoneme, express-as, lang and elements of no known meaning: their text.
        Walk(child, prosody);
      }
    }
  }

 private:
  // A missing or unknown strength gets the middle value, 750.
  static int StrengthMs(const std::string& strength) {
    if (strength == "none") return 0;
    if (strength == "x-weak") return 250;
    if (strength == "weak") return 500;
    if (strength == "strong") return 1000;
    if (strength == "x-strong") return 1250;
    return 750;
  }

  static NumberReading SayAsReading(const pugi::xml_node& node) {
    if (!IsNamed(node, "say-as")) return NumberReading::Plain;
    return ReadingOf(node.attribute("interpret-as").as_string());
  }

  static std::string TextOf(const pugi::xml_node& node) {
    std::string text;
    for (const pugi::xml_node& child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        text += child.value();
      } else if (child.type() == pugi::node_element) {
        text += TextOf(child);
      }
    }
    return text;
  }

  void AddText(const std::string& text, const SpeechProsody& prosody,
               NumberReading reading = NumberReading::Plain) {
    if (text.empty()) return;
    SpeechPiece piece;
    piece.text = text;
    piece.prosody = prosody;
    piece.reading = reading;
    _script.pieces.push_back(std::move(piece));
  }

  void AddPause(int ms) {
    SpeechPiece piece;
    piece.kind = SpeechPiece::Kind::Pause;
    piece.pauseMs = std::clamp(ms, 0, kMaxPauseMs);
    _script.pieces.push_back(std::move(piece));
  }

  void EndSentence() {
    SpeechPiece piece;
    piece.kind = SpeechPiece::Kind::SentenceEnd;
    _script.pieces.push_back(std::move(piece));
  }

  SpeechScript& _script;
};

// The editor's slider value as a factor, by the steps the SSML document uses for it.
double SliderFactor(const std::map<std::string, std::string>& fields, const char* key, int neutral,
                    int up, int down) {
  // `up` and `down` are percent per step on either side of neutral. Volume uses 5, 10, 20: slider
  // 8 gives 1 + 30/100 = 1.3, slider 3 gives 1 - 40/100 = 0.6, and 0 gives silence.
  auto found = fields.find(key);
  if (found == fields.end() || found->second.empty()) return 1.0;
  const int value = std::atoi(found->second.c_str());
  const int percent = value >= neutral ? up * (value - neutral) : -down * (neutral - value);
  return std::max(0.0, 1.0 + percent / 100.0);
}

int FieldSeconds(const std::map<std::string, std::string>& fields, const char* key) {
  auto found = fields.find(key);
  if (found == fields.end()) return 0;
  return std::clamp(std::atoi(found->second.c_str()), 0, kMaxSilenceMs / 1000);
}

}  // namespace

// Words are tried before numbers, from one table for speed, pitch and volume alike. A number
// followed by an unknown unit, such as "+2st", gives the fallback.
double ParseProsodyValue(const std::string& value, double fallback, bool isVolume) {
  if (value.empty()) return fallback;
  static const std::pair<const char*, double> kWords[] = {
      {"x-slow", 0.5},  {"slow", 0.75},   {"medium", 1.0}, {"fast", 1.25}, {"x-fast", 1.75},
      {"default", 1.0}, {"x-low", 0.6},   {"low", 0.8},    {"high", 1.2},  {"x-high", 1.4},
      {"silent", 0.0},  {"x-soft", 0.25}, {"soft", 0.5},   {"loud", 1.5},  {"x-loud", 2.0}};
  for (const auto& [word, factor] : kWords) {
    if (value == word) return factor;
  }
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (end == value.c_str()) return fallback;
  if (*end == '%') return std::max(0.0, 1.0 + number / 100.0);
  // A bare number is a factor for speed and pitch, a 0-100 loudness for volume.
  if (*end == '\0') return std::max(0.0, isVolume ? number / 100.0 : number);
  return fallback;
}

int ParseTimeMs(const std::string& value) {
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  if (end == value.c_str() || number < 0) return -1;
  // Capped before the cast, since converting a double beyond the range of int is undefined. The
  // unit is required: a bare "500" gives -1.
  if (std::strcmp(end, "ms") == 0) return static_cast<int>(std::min(number, 1e7));
  if (std::strcmp(end, "s") == 0) return static_cast<int>(std::min(number * 1000, 1e7));
  return -1;
}

bool ParseSsmlScript(const std::string& ssml, SpeechScript& script, std::string& error) {
  pugi::xml_document document;
  if (!document.load_buffer(ssml.data(), ssml.size())) {
    error = "invalid SSML";
    return false;
  }
  const pugi::xml_node speak = document.document_element();
  if (!IsNamed(speak, "speak")) {
    error = "the document is no speak element";
    return false;
  }
  ScriptBuilder(script).Walk(speak, SpeechProsody());
  return true;
}

bool ParseFieldScript(const std::map<std::string, std::string>& fields, SpeechScript& script,
                      std::string& error) {
  auto text = fields.find("text");
  // The field may hold loose text and several elements, so it needs one root to parse. A missing
  // field gives an empty element, which succeeds with no pieces.
  const std::string body = "<speak>" + (text == fields.end() ? "" : text->second) + "</speak>";
  pugi::xml_document document;
  if (!document.load_buffer(body.data(), body.size())) {
    error = "INVALID_TEXT";
    return false;
  }
  auto voice = fields.find("voice");
  // Set before the walk, so a voice element in the text counts only when this is empty.
  script.voice = voice == fields.end() ? "" : voice->second;
  SpeechProsody prosody;
  prosody.volume = SliderFactor(fields, "volume", 5, 10, 20);
  prosody.rate = SliderFactor(fields, "speech_rate", 10, 10, 5);
  prosody.pitch = SliderFactor(fields, "pitch_rate", 5, 10, 10);
  // The sliders are the starting prosody; prosody elements in the text multiply onto them.
  ScriptBuilder(script).Walk(document.document_element(), prosody);
  // Set after the walk, so the fields replace silence elements in the text, even with 0 when a
  // field is missing.
  script.leadingMs = FieldSeconds(fields, "text_delay") * 1000;
  script.trailingMs = FieldSeconds(fields, "bg_delay") * 1000;
  auto music = fields.find("bg_music");
  if (music != fields.end()) script.backgroundUrl = music->second;
  auto loudness = fields.find("bg_music_voice");
  if (loudness != fields.end() && !loudness->second.empty()) {
    script.backgroundVolume = std::clamp(std::atoi(loudness->second.c_str()) / 10.0, 0.0, 1.0);
  }
  return true;
}

std::size_t SpokenLength(const SpeechScript& script) {
  std::size_t count = 0;
  for (const auto& piece : script.pieces) {
    if (piece.kind != SpeechPiece::Kind::Text) continue;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per character: a
    // Chinese character of three bytes adds 1.
    for (const char c : piece.text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }
  return count;
}

}  // namespace standin
