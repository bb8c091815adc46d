#pragma once

#include <cstddef>
#include <string>

// Text handling of the speech road: the editor hands SSML bodies with XML-escaped text, the
// services hand back sentences with markup and entities in them.

// CR LF, then every remaining CR, become LF.
std::string UnifyLineEnds(std::string text);

// Text for an element's content: & < > escaped.
std::string XmlEscapeText(const std::string& text);
// Text for an attribute value in single or double quotes: & < > ' " escaped.
std::string XmlEscapeAttribute(const std::string& text);

// The five predefined entities back to their characters, in place. "&amp;" goes last, so text
// that held an escaped entity ("&amp;lt;") keeps it as typed ("&lt;") instead of being
// unescaped twice.
void XmlUnescape(std::string& text);

// A strict check of one XML document: one root element, tags closed in order, attribute values
// quoted and without '<', every '&' a predefined entity or a character reference, no duplicate
// attribute, valid UTF-8 without control characters. A service that parses the document would
// refuse what fails here, after the user had waited (and paid) for it.
bool IsWellFormedXml(const std::string& document);

// Length of the UTF-8 text in UTF-16 code units: characters outside the BMP count as two.
std::size_t Utf16LengthOfUtf8(const std::string& utf8);
