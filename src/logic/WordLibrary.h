#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The text rules of the two word libraries, apart from the files that hold them.

// Lines "XXXX...(a,b)" of the polyphonic library (UTF-8, CR LF): the character U+XXXX gets
// the readings between the brackets when there are at least two. Later lines replace earlier
// ones; lines shorter than four characters, and lines without both brackets, are skipped.
void ParsePolyphonicLibrary(const std::string& utf8, std::map<char16_t, std::wstring>& table);

// The stretches of `text` covered by the words, as UTF-16 start and length; overlapping and
// touching stretches merge. Added to `stretches` (entries of the same start replaced).
void FindWordStretches(const std::u16string& text, const std::vector<std::u16string>& words,
                       std::map<int32_t, int32_t>& stretches);

// A device id as this program writes it: hex digits and hyphens only, of a GUID's length
// without braces at most.
bool IsValidDeviceId(const std::string& id);
