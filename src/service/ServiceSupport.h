#pragma once

#include <json/value.h>

#include <string>
#include <utility>
#include <vector>

#include "service/HttpExchange.h"

// Small pieces the services share. They are written apart from the client's own helpers,
// so a fault there cannot hide in a check here.
namespace standin {

// Test values of the client's secrets, written into the settings file by tests.
inline constexpr char kTestSignSalt[] = "tEst-Salt#0042!";
inline constexpr char kTestClientApiKey[] = "TestClientKey2024";
inline constexpr char kTestTtsAppKey[] = "TestTtsAppKey016";

std::string Md5Hex(const std::string& bytes);
// "%41+b" -> "A b".
std::string PercentDecode(const std::string& text);
// "a=1&b=%20" -> {("a","1"), ("b"," ")}, in order, decoded.
std::vector<std::pair<std::string, std::string>> DecodeForm(const std::string& text);
// The query of a recorded request, decoded.
std::vector<std::pair<std::string, std::string>> QueryOf(const RecordedRequest& request);
// Value of the first pair with that name; empty when none.
std::string ValueOf(const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& name);
// Lenient standard Base64 decoding; empty for text that is not Base64.
std::string Base64Decode(const std::string& text);
// The JSON value of the text; null when it is no JSON.
Json::Value ParseJsonText(const std::string& text);
// A 200 answer with the compact JSON text.
Reply JsonReply(const Json::Value& value, int status = 200);

}  // namespace standin
