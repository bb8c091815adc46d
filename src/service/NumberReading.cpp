/*
 * Turns a written number into the words it is read with, in Mandarin or English: digit by digit,
 * as a value, or as a telephone number. NumberWords trims the text and picks the reading; Digits
 * and Cardinal go through ParseValue, Telephone through PhoneGroups, and all three collect their
 * words in a Words object that handles spacing and commas. SpokenNumber takes the finished
 * Mandarin text and swaps each numeral for its phonemes. Text that doesn't parse gives an empty
 * string all the way up.
 */
#include "service/NumberReading.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {
namespace {

// The largest integer part read as a value; longer ones are read digit by digit, as a person
// reads a number too long to name.
constexpr std::size_t kMaxValueDigits = 15;

// Mandarin numerals; each is said by the syllable kSyllables gives it.
namespace mandarin {
// Indexed by digit value. Each numeral used in a reading also needs an entry in kSyllables, or
// SpokenNumber returns nothing for the whole number.
constexpr const char* kDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
constexpr const char* kTen = "十";
constexpr const char* kHundred = "百";
constexpr const char* kThousand = "千";
constexpr const char* kTenThousand = "万";
constexpr const char* kHundredMillion = "亿";
constexpr const char* kTwo = "两";  // the two of counting: two thousand, two ten-thousands
constexpr const char* kPoint = "点";
constexpr const char* kMinus = "负";
constexpr const char* kPhoneOne = "幺";  // one in a telephone number, never mistaken for seven
constexpr const char* kGroupEnd = "，";

// The syllables in the library's phoneme notation, as its own Mandarin voice says them.
constexpr std::pair<std::string_view, const char*> kSyllables[] = {
    {"零", "l'i35N"},     {"一", "j'i55"},      {"二", "'@r51"},   {"三", "s'a55n"},
    {"四", "s'i[51"},     {"五", "w'u214"},     {"六", "l'iou51"}, {"七", "tS;h'i55"},
    {"八", "p'A55"},      {"九", "tS;'iou214"}, {"十", "s.'i.35"}, {"百", "p'ai214"},
    {"千", "tS;h'iE55n"}, {"万", "w'A51n"},     {"亿", "j'i51"},   {"两", "l'iA214N"},
    {"点", "t'iE214n"},   {"负", "f'u51"},      {"幺", "j'Au55"}};
}  // namespace mandarin

namespace english {
constexpr const char* kDigits[] = {"zero", "one", "two",   "three", "four",
                                   "five", "six", "seven", "eight", "nine"};
constexpr const char* kTeens[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char* kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};
// Indexed by three-digit group, lowest first. Five entries cover exactly the 15 digits
// kMaxValueDigits allows, so raising that limit needs more names here.
constexpr const char* kGroups[] = {"", "thousand", "million", "billion", "trillion"};
}  // namespace english

// Words of one reading as a person writes them: Mandarin numerals run together, English words
// apart; groups end with a comma.
class Words {
 public:
  explicit Words(bool mandarin) : _mandarin(mandarin) {}

  void Add(const std::string& word) {
    // The English group end ", " already brings its space, so no second one is added after it.
    if (!_mandarin && !_text.empty() && !_groupEnds) _text += ' ';
    _groupEnds = false;
    _text += word;
  }
  void EndGroup() {
    // Ignores a repeated group end and one before the first word, so commas neither double nor
    // lead.
    if (_text.empty() || _groupEnds) return;
    _text += _mandarin ? mandarin::kGroupEnd : ", ";
    _groupEnds = true;
  }
  // Leaves out a pending group end, so callers can close every group, the last one included.
  std::string Text() const {
    if (!_groupEnds) return _text;
    const std::string_view end = _mandarin ? mandarin::kGroupEnd : ", ";
    return _text.substr(0, _text.size() - end.size());
  }

 private:
  bool _mandarin;
  bool _groupEnds = false;
  std::string _text;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trimmed(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// A value as "-1,234.5" or "2026": its sign, integer digits (separators dropped) and fraction.
struct Value {
  bool negative = false;
  std::string integer;
  std::string fraction;
  bool hasPoint = false;
};

// Fills value and returns true only if the whole text is a number. "-1,234.5" gives negative,
// "1234" and "5"; ".5" gets the integer "0"; "5.", "1.2.3" and a lone sign fail. After a failure
// value may be half filled and is not to be used.
bool ParseValue(const std::string& text, Value& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) value.negative = text[i++] == '-';
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (IsDigit(c)) {
      (value.hasPoint ? value.fraction : value.integer) += c;
    } else if (c == ',' && !value.hasPoint && !value.integer.empty()) {
      // Commas are dropped wherever they stand between or after integer digits, without checking
      // for groups of three: "1,2" reads as 12. One before the first digit or after the point
      // fails.
      continue;
    } else if (c == '.' && !value.hasPoint) {
      value.hasPoint = true;
    } else {
      return false;
    }
  }
  if (value.integer.empty() && value.hasPoint) value.integer.assign(1, '0');
  return !value.integer.empty() && (!value.hasPoint || !value.fraction.empty());
}

// The digit indexes the tables directly, so it must be '0' to '9'; ParseValue and PhoneGroups let
// no other character into their digits.
void AddDigit(Words& words, char digit, bool mandarin) {
  const int d = digit - '0';
  words.Add(mandarin ? mandarin::kDigits[d] : english::kDigits[d]);
}

void AddDigits(Words& words, const std::string& digits, bool mandarin) {
  for (const char c : digits) AddDigit(words, c, mandarin);
}

void AddSign(Words& words, const Value& value, bool mandarin) {
  if (value.negative) words.Add(mandarin ? mandarin::kMinus : "minus");
}

// Decimals are said digit by digit in every reading.
void AddFraction(Words& words, const Value& value, bool mandarin) {
  if (!value.hasPoint) return;
  words.Add(mandarin ? mandarin::kPoint : "point");
  AddDigits(words, value.fraction, mandarin);
}

// 0-9999 with the Mandarin units; `first` when nothing was said before it.
void AddMandarinSection(Words& words, int section, bool first, bool beforeUnit) {
  static constexpr const char* kUnits[] = {mandarin::kThousand, mandarin::kHundred, mandarin::kTen,
                                           nullptr};
  const int digits[] = {section / 1000, section / 100 % 10, section / 10 % 10, section % 10};
  bool started = false;
  bool zero = false;
  for (int i = 0; i < 4; ++i) {
    const int d = digits[i];
    if (d == 0) {
      // Remembers a zero only after a spoken digit and says it once, before the next nonzero one:
      // 1005 is "一千零五", while 0050 has no leading zero and 1500 no trailing one.
      zero = started;
      continue;
    }
    if (zero) words.Add(mandarin::kDigits[0]);
    zero = false;
    // "十二", not "一十二", at the start of a number; "两千", "两万" in counting.
    const bool bareTen = i == 2 && d == 1 && first && !started;
    // Two is "两" before 千, and as the only digit of a section that has a unit after it: 20000 is
    // "两万", but 220000 is "二十二万" and a plain 2 stays "二".
    const bool counting = d == 2 && (i == 0 || (i == 3 && !started && beforeUnit));
    if (!bareTen) words.Add(counting ? mandarin::kTwo : mandarin::kDigits[d]);
    if (kUnits[i]) words.Add(kUnits[i]);
    started = true;
  }
}

// Cuts the digits into sections of four from the right and says them from the highest down, each
// followed by its unit. 12345 gives the sections 2345 and 1, said as "一万二千三百四十五".
void AddMandarinValue(Words& words, const std::string& integer) {
  // All-zero input is settled here, because the loop below skips zero sections and would say
  // nothing.
  if (integer.find_first_not_of('0') == std::string::npos) {
    words.Add(mandarin::kDigits[0]);
    return;
  }
  std::vector<int> sections;  // lowest first, four digits each
  for (std::size_t end = integer.size(); end > 0; end = end >= 4 ? end - 4 : 0) {
    const std::size_t begin = end >= 4 ? end - 4 : 0;
    // At most four digits go into each section, so stoi can't overflow, and leading zeros fall
    // away.
    sections.push_back(std::stoi(integer.substr(begin, end - begin)));
  }
  bool said = false;
  for (std::size_t k = sections.size(); k-- > 0;) {
    const int section = sections[k];
    if (section == 0) continue;
    // A gap of zeros before a section is said once: "一万零五", "一亿零一".
    if (said && section < 1000) words.Add(mandarin::kDigits[0]);
    // first depends on sections only, not on the sign, so -12 is still "负十二". k > 0 tells that a
    // unit follows.
    AddMandarinSection(words, section, !said, k > 0);
    if (k % 2 == 1) words.Add(mandarin::kTenThousand);
    if (k >= 2) words.Add(mandarin::kHundredMillion);
    said = true;
  }
}

// Says 1 to 999 without "and": 342 is "three hundred forty-two". Zero adds nothing; the caller
// skips such groups.
void AddEnglishHundreds(Words& words, int n) {
  if (n >= 100) {
    words.Add(english::kDigits[n / 100]);
    words.Add("hundred");
    n %= 100;
  }
  if (n >= 20) {
    words.Add(std::string(english::kTens[n / 10]) +
              (n % 10 ? std::string("-") + english::kDigits[n % 10] : ""));
  } else if (n >= 10) {
    words.Add(english::kTeens[n - 10]);
  } else if (n > 0) {
    words.Add(english::kDigits[n]);
  }
}

void AddEnglishValue(Words& words, const std::string& integer) {
  // Cardinal lets through at most 15 digits, which fit 64 bits, so stoull doesn't throw.
  const std::uint64_t n = std::stoull(integer);
  if (n == 0) {
    words.Add(english::kDigits[0]);
    return;
  }
  std::vector<int> groups;  // lowest first, three digits each
  for (std::uint64_t rest = n; rest > 0; rest /= 1000)
    groups.push_back(static_cast<int>(rest % 1000));
  for (std::size_t k = groups.size(); k-- > 0;) {
    // An empty group is left out together with its name: 1000005 is "one million five", with no
    // "thousand".
    if (groups[k] == 0) continue;
    AddEnglishHundreds(words, groups[k]);
    if (k > 0) words.Add(english::kGroups[k]);
  }
}

std::string Digits(const std::string& text, bool mandarin) {
  Value value;
  if (!ParseValue(text, value)) return {};
  Words words(mandarin);
  AddSign(words, value, mandarin);
  AddDigits(words, value.integer, mandarin);
  AddFraction(words, value, mandarin);
  return words.Text();
}

std::string Cardinal(const std::string& text, bool mandarin) {
  Value value;
  if (!ParseValue(text, value)) return {};
  // The length counts leading zeros but not separators, sign or fraction. Digits parses the text
  // again and keeps sign and fraction.
  if (value.integer.size() > kMaxValueDigits) return Digits(text, mandarin);
  Words words(mandarin);
  AddSign(words, value, mandarin);
  if (mandarin) {
    AddMandarinValue(words, value.integer);
  } else {
    AddEnglishValue(words, value.integer);
  }
  AddFraction(words, value, mandarin);
  return words.Text();
}

// The groups a telephone number is said in: as written when it has separators, otherwise as
// numbers of that length are grouped (3-4-4 for eleven digits, fours from the end else).
std::vector<std::string> PhoneGroups(const std::string& text) {
  // Starts with one empty group to append to. A separator opens a new one only if the last has
  // digits, so ") " or "--" splits once.
  std::vector<std::string> written(1);
  for (const char c : text) {
    if (IsDigit(c)) {
      written.back() += c;
    } else if (c == ' ' || c == '-' || c == '(' || c == ')' || c == '+' || c == '.') {
      if (!written.back().empty()) written.emplace_back();
    } else {
      // Any other character, a letter for instance, rejects the whole number.
      return {};
    }
  }
  // Removes the empty group left by a trailing separator, or by text without digits, which then
  // yields no groups at all.
  if (written.back().empty()) written.pop_back();
  std::vector<std::string> groups;
  for (const std::string& run : written) {
    if (run.size() <= 4) {
      groups.push_back(run);
      continue;
    }
    // The first group takes what is left over, so the rest are full fours: 10 digits split 2-4-4,
    // 8 digits 4-4. Long written runs are split as well: "010-12345678" becomes 010, 1234, 5678.
    std::size_t first = run.size() == 11 ? 3 : run.size() % 4;
    if (first == 0) first = 4;
    groups.push_back(run.substr(0, first));
    for (std::size_t at = first; at < run.size(); at += 4) groups.push_back(run.substr(at, 4));
  }
  return groups;
}

std::string Telephone(const std::string& text, bool mandarin) {
  const std::vector<std::string> groups = PhoneGroups(text);
  if (groups.empty()) return {};
  Words words(mandarin);
  for (const std::string& group : groups) {
    for (const char c : group) {
      // Only this reading says 1 as "幺" in Mandarin and 0 as "oh" in English; Digits uses the
      // plain names.
      if (c == '1' && mandarin) {
        words.Add(mandarin::kPhoneOne);
      } else if (c == '0' && !mandarin) {
        words.Add("oh");
      } else {
        AddDigit(words, c, mandarin);
      }
    }
    words.EndGroup();
  }
  return words.Text();
}

}  // namespace

// Matches the exact spelling, case included; any other value is Plain, for which NumberWords
// returns an empty string.
NumberReading ReadingOf(const std::string& interpretAs) {
  if (interpretAs == "number_digit" || interpretAs == "digits") return NumberReading::Digits;
  if (interpretAs == "cardinal" || interpretAs == "number") return NumberReading::Cardinal;
  if (interpretAs == "telephone") return NumberReading::Telephone;
  return NumberReading::Plain;
}

std::string NumberWords(const std::string& text, NumberReading reading, bool mandarin) {
  // ParseValue accepts no spaces, so those around the number have to go first.
  const std::string number = Trimmed(text);
  switch (reading) {
    case NumberReading::Digits:
      return Digits(number, mandarin);
    case NumberReading::Cardinal:
      return Cardinal(number, mandarin);
    case NumberReading::Telephone:
      return Telephone(number, mandarin);
    case NumberReading::Plain:
      break;
  }
  return {};
}

// English words are returned as they are. In Mandarin "幺零，二" becomes "[[j'Au55]] [[l'i35N]],
// [['@r51]]".
std::string SpokenNumber(const std::string& text, NumberReading reading, bool mandarin) {
  const std::string words = NumberWords(text, reading, mandarin);
  if (!mandarin) return words;
  std::string spoken;
  // Moves on by the byte length of the matched numeral, so each step starts at a whole UTF-8
  // character.
  for (std::size_t at = 0; at < words.size();) {
    const std::string_view rest = std::string_view(words).substr(at);
    if (rest.substr(0, std::strlen(mandarin::kGroupEnd)) == mandarin::kGroupEnd) {
      spoken += ",";
      at += std::strlen(mandarin::kGroupEnd);
      continue;
    }
    bool known = false;
    for (const auto& [numeral, syllable] : mandarin::kSyllables) {
      if (rest.substr(0, numeral.size()) != numeral) continue;
      // The space goes before each syllable but the first, which also puts one after a comma.
      spoken += std::string(spoken.empty() ? "" : " ") + "[[" + syllable + "]]";
      at += numeral.size();
      known = true;
      break;
    }
    // A character without a syllable discards everything, so no number is spoken with a piece
    // missing.
    if (!known) return {};
  }
  return spoken;
}

}  // namespace standin
