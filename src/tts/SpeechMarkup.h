#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tts/ISsmlCatalog.h"

// The speech markup the text-to-speech editors keep inline in the user's text: "[break=N]",
// "[audio=id]", "[number=N]", "[value=N]", "[tel=N]" and a character followed by
// "[=reading]". These functions know nothing about windows; counts are UTF-16 code units.

// (opening, closing) of every paired '[' ... ']', ascending by opening. Each opening, last to
// first, takes the first free closing after it; a '[' that finds none stays unpaired.
std::vector<std::pair<std::size_t, std::size_t>> PairMarkupBrackets(const std::wstring& text);

// `anchorType` 1 writes the single-quoted dialect, anything else the double-quoted one.
int MarkupDialectOf(const ISsmlCatalog& catalog, const std::wstring& voiceId);

// Rewrites the (already escaped) marked-up text into the SSML body of the voice's dialect and
// appends the id of every distinct sound-effect tag, in order of first occurrence.
void ConvertMarkupToSsml(std::wstring& text, std::vector<std::string>& effectIds,
                         const std::wstring& voiceId, const ISsmlCatalog& catalog);
// The same with the dialect chosen by the caller.
void ConvertMarkupToSsmlForDialect(std::wstring& text, std::vector<std::string>& effectIds,
                                   int anchorType, const ISsmlCatalog& catalog);

// The spoken text: number, value and telephone tags give their value, other tags nothing.
std::wstring GetMarkupPlainText(const std::wstring& text);
// The start of the text up to `count` spoken UTF-16 units, with its tags whole.
std::wstring TruncateMarkupText(const std::wstring& text, std::size_t count);
// The text with every tag that stands inside another tag removed.
std::wstring RemoveNestedMarkup(const std::wstring& text);
// The five XML special characters, ampersands first.
void EscapeXmlText(std::wstring& text);

// A number the number-reading picker accepts: digits, an optional leading '+' or '-', at most
// one '.' that is neither first nor last.
bool IsMarkupNumber(const std::wstring& text);
// The tag the number-reading choice writes around the number ("1" digits, "2" value, else
// telephone).
std::wstring MakeNumberReadingTag(const std::wstring& choice, const std::wstring& number);
std::wstring MakeBreakTag(const std::wstring& milliseconds);
std::wstring MakeAudioTag(const std::wstring& effectId);
