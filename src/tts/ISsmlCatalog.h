#pragma once

#include <string>

// Where the markup conversion learns the voice family and the sound effects' addresses (the
// catalogues the service delivered).
class ISsmlCatalog {
 public:
  virtual ~ISsmlCatalog() = default;
  // The voice's "is_type" flag; false when the catalogue does not know the voice.
  virtual bool FindAnchorType(const std::string& voiceId, int& isType) const = 0;
  // The effect's address (UTF-8); false when the catalogue does not know the effect.
  virtual bool FindAudioEffectPath(const std::string& effectId, std::string& path) const = 0;
};
