#pragma once

#include <string>

// How a number marked up with SSML's say-as is spoken: digit by digit, as a value or as a
// telephone number, in words the speech library says as asked. Left to the library, "2026"
// comes out as the library reads any number, whatever the markup said.
namespace standin {

enum class NumberReading { Plain, Digits, Cardinal, Telephone };

// The reading an interpret-as value asks for, in both dialects ("number_digit" and "digits",
// "cardinal", "telephone"); Plain for any other.
NumberReading ReadingOf(const std::string& interpretAs);

// The number in words of that reading, as a person writes them: "two oh, two six",
// "两千零二十六"; groups of a telephone number end with a comma. Empty when the text is no
// number of that kind (it is then read as it stands).
std::string NumberWords(const std::string& text, NumberReading reading, bool mandarin);

// The same as the library is to say it: English words, or for a Mandarin voice its syllables in
// the library's phoneme notation ("[[...]]"), since its dictionary lacks most numeral
// characters. The library pauses at the commas between groups.
std::string SpokenNumber(const std::string& text, NumberReading reading, bool mandarin);

}  // namespace standin
