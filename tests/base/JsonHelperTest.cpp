/*
 * Checks the JSON layer: ParseJson, the typed getters with their defaults, and JsonToString. Most
 * getter tests wrap one value as member "m" of an object and read it through each getter, so a row
 * shows how the same value behaves as text, 32-bit, 64-bit and bool. The later tests cover failed
 * parsing, which must leave the target value alone, and repeated parsing, where one text must not
 * affect the next.
 */
#include "base/JsonHelper.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Unlikely values, so that a result equal to one of them means the getter fell back to its
// default.
constexpr int32_t kDefInt = -77;
constexpr int64_t kDefInt64 = -7777;
const std::string kDefText = "default";

Json::Value Object(const std::string& memberJson) {
  Json::Value v;
  EXPECT_TRUE(ParseJson("{\"m\":" + memberJson + "}", v)) << memberJson;
  return v;
}

// One row per member value; each column is what a getter gives for it. "D" marks the default.
struct GetterRow {
  const char* member;
  std::string text;
  int64_t asInt;  // kDefInt when the default is expected
  int64_t asInt64;
  int asBool;  // -1 when the default is expected
};

// A null member counts as present and gives "", 0 and false, not the default. Strings are read up
// to the first character that is no digit, so "42abc" gives 42 and "abc" gives 0. Out of range,
// the kinds differ: the string "99999999999" is capped at the int32 maximum, while the number
// 2147483648 gives the default.
TEST(JsonHelper, GetterMatrix) {
  const GetterRow rows[] = {
      {"5", "5", 5, 5, 1},
      {"0", "0", 0, 0, 0},
      {"-3", "-3", -3, -3, 1},
      {"5.0", "5", 5, 5, 1},
      {"3.9", Json::Value(3.9).asString(), 3, 3, 1},
      {"-3.9", Json::Value(-3.9).asString(), -3, -3, 1},
      {"true", "true", 1, 1, 1},
      {"false", "false", 0, 0, 0},
      {"null", "", 0, 0, 0},
      {"\"42\"", "42", 42, 42, -1},
      {"\"42abc\"", "42abc", 42, 42, -1},
      {"\"abc\"", "abc", 0, 0, -1},
      {"\" -12\"", " -12", -12, -12, -1},
      {"\"99999999999\"", "99999999999", std::numeric_limits<int32_t>::max(), 99999999999, -1},
      {"\"true\"", "true", 0, 0, -1},
      {"[]", kDefText, kDefInt, kDefInt64, -1},
      {"{}", kDefText, kDefInt, kDefInt64, -1},
      {"2147483648", "2147483648", kDefInt, 2147483648, 1},
      {"-2147483649", "-2147483649", kDefInt, -2147483649, 1},
      {"18446744073709551615", kDefText, kDefInt, kDefInt64, 1},
      {"9223372036854775807", "9223372036854775807", kDefInt, 9223372036854775807, 1},
      {"1e19", kDefText, kDefInt, kDefInt64, 1},
      {"1e300", kDefText, kDefInt, kDefInt64, 1},
  };
  for (const auto& r : rows) {
    const Json::Value obj = Object(r.member);
    EXPECT_EQ(JsonGetString(obj, "m", kDefText), r.text) << r.member;
    EXPECT_EQ(JsonGetInt(obj, "m", kDefInt), r.asInt) << r.member;
    // Rows that expect the default pass kDefInt64 and get it back; the others pass 0, so a
    // fallback shows up wherever the expected number is not 0.
    EXPECT_EQ(JsonGetInt64(obj, "m", r.asInt64 == kDefInt64 ? kDefInt64 : 0), r.asInt64)
        << r.member;
    if (r.asBool < 0) {
      // Strings and containers have no bool value here, not even "true", so both defaults must
      // come back unchanged.
      EXPECT_TRUE(JsonGetBool("m", obj, true)) << r.member;
      EXPECT_FALSE(JsonGetBool("m", obj, false)) << r.member;
    } else {
      // The default is the opposite of the expected answer, so a getter that merely returned it
      // would fail.
      EXPECT_EQ(JsonGetBool("m", obj, r.asBool == 0), r.asBool == 1) << r.member;
    }
  }
}

TEST(JsonHelper, RealWithFractionUsesTheLibrarysText) {
  EXPECT_EQ(JsonGetString(Object("5.5"), "m", kDefText), "5.5");
}

TEST(JsonHelper, MissingKeyAndNonObjectReceiversGiveTheDefault) {
  Json::Value array;
  ASSERT_TRUE(ParseJson("[1,2]", array));
  const Json::Value receivers[] = {Object("1"), array, Json::Value(5), Json::Value("m"),
                                   Json::Value()};
  for (const auto& obj : receivers) {
    // The object lacks "absent"; the other receivers are asked for "m", and even the string "m"
    // must not count as having such a member.
    const std::string key = obj.isObject() ? "absent" : "m";
    EXPECT_EQ(JsonGetString(obj, key, kDefText), kDefText);
    EXPECT_EQ(JsonGetInt(obj, key, kDefInt), kDefInt);
    EXPECT_EQ(JsonGetInt64(obj, key, kDefInt64), kDefInt64);
    EXPECT_TRUE(JsonGetBool(key, obj, true));
  }
}

TEST(JsonHelper, ParseJsonRejectsBrokenTextAndKeepsTheValue) {
  Json::Value v("kept");
  for (const char* bad : {"", "{", "{\"a\":}", "[1,]x", "nul"}) {
    EXPECT_FALSE(ParseJson(bad, v)) << bad;
    // A caller may reuse its value after a failure, so a half-read text must not show through.
    EXPECT_EQ(v.asString(), "kept");
  }
  // Deep nesting is refused by the reader's limit instead of exhausting the stack.
  EXPECT_FALSE(ParseJson(std::string(100000, '['), v));
}

// One thread parses many answers in a row: nothing of one text (a member, an error, a refused
// nesting) may show in the result of the next.
TEST(JsonHelper, ParseJsonReadsEachTextOnItsOwn) {
  const struct {
    std::string text;
    bool ok;
    const char* compact;  // the value afterwards, when ok
  } sequence[] = {
      {R"({"code":1,"data":{"a":1}})", true, R"({"code":1,"data":{"a":1}})"},
      {R"({"msg":"x"})", true, R"({"msg":"x"})"},
      {"{\"a\":", false, nullptr},
      {"[1]", true, "[1]"},
      {std::string(100000, '['), false, nullptr},
      {R"({"code":"1"})", true, R"({"code":"1"})"},
      {"{} {}", false, nullptr},
      {"{}", true, "{}"},
  };
  // The second round puts the first text right after the last one, and repeats every failure with
  // a reader that has already seen them all.
  for (int round = 0; round < 2; ++round) {
    for (const auto& step : sequence) {
      Json::Value v;
      // Only 40 characters are printed, since one of the texts is 100000 brackets long.
      EXPECT_EQ(ParseJson(step.text, v), step.ok) << step.text.substr(0, 40);
      if (step.ok) {
        EXPECT_EQ(JsonToString(v), step.compact);
      }
    }
  }
}

TEST(JsonHelper, JsonToStringIsOneCompactLine) {
  Json::Value v;
  ASSERT_TRUE(ParseJson(R"({"a":"x\ny","b":[1,{"c":true}],"d":"中"})", v));
  const std::string text = JsonToString(v);
  // The \n inside the raw string is a JSON escape of two characters. It must stay escaped, as a
  // real line break would split the line.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text, R"({"a":"x\ny","b":[1,{"c":true}],"d":"中"})");
  Json::Value back;
  ASSERT_TRUE(ParseJson(text, back));
  EXPECT_EQ(back, v);
}

}  // namespace
