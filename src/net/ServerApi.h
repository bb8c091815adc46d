#pragma once

#include "base/FailureReason.h"

#include <json/value.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The signed request shape of the maker's web service: a multipart POST under the service root
// answered by a JSON object whose "code" is 1 on success.

// Result of every signed request and endpoint.
enum ServiceResult {
  kServiceOk = 0,
  kServiceHttpFailed = 1,  // the transfer did not end with HTTP 200
  kServiceNotJson = 3,
  kServiceCodeNotOne = 4,  // the reply is kept for the caller's "msg" and "data"
};

// A ServiceResult with why the request failed, as the user should read it: the transfer's
// failure, or an answer that is no JSON (kBadAnswer); kNone on success and for a refusal in
// the answer, whose "msg" speaks for itself. Compares with a ServiceResult; the plain number
// is taken only in so many words (`result`), so that a cause is never dropped unseen.
struct ServiceAnswer {
  int result = kServiceHttpFailed;
  FailureCause cause = FailureCause::kNone;

  bool operator==(ServiceResult expected) const { return result == expected; }
};

using ServiceFields = std::map<std::string, std::string>;
using ServiceHeaders = std::vector<std::pair<std::string, std::string>>;

// Seconds since 1970 (UTC) as decimal text.
std::string MakeTimesText();
// TIMES now and SIGN = MD5 of the signing salt (a setting of the product) followed by TIMES.
void MakeTimesAndSign(const std::string& product, std::string& times, std::string& sign);
std::string MakeSign(const std::string& salt, const std::string& times);

// "&name=value" for every field in the map's order, nothing encoded; empty without fields.
std::string MakeSignText(const ServiceFields& fields);

// Device ids are GUID text: hexadecimal digits, '-', and braces. Anything else (a line break
// read from a damaged id file) must not reach a header line.
bool IsValidDeviceNumber(const std::string& deviceNumber);

// The header lines that follow the User-Agent, in the order the service reads them. Without
// withProduct the PRODUCT line is left out (the document-reading call). An invalid device
// number is sent empty.
ServiceHeaders MakeServiceHeaders(const std::string& channel, const std::string& token,
                                  const std::string& product, const std::string& uid,
                                  const std::string& deviceNumber, const std::string& times,
                                  const std::string& sign, bool withProduct);

// Judges one answer: not 200 gives 1 (reply untouched), a body that is not JSON 3, a "code"
// other than 1 gives 4. "code" is read as text (so "1" and 1 both succeed), or with
// codeAsInteger through the integer getter.
int JudgeServiceReply(int httpResult, const std::string& body, Json::Value& reply,
                      bool codeAsInteger);

// JudgeServiceReply with why it failed: transferCause (the request's LastFailureCause) when the
// transfer failed, kBadAnswer when the answer is no JSON.
ServiceAnswer JudgeServiceAnswer(int httpResult, FailureCause transferCause,
                                 const std::string& body, Json::Value& reply, bool codeAsInteger);

// One signed request with the fields as text parts in map order, plus "signstr" when there are
// fields. The transfer time-out is timeoutSeconds; the connection time-out stays 5 s.
ServiceAnswer RequestServerApi(const std::string& channel, const std::string& token,
                               const std::string& product, const std::string& uid,
                               const std::string& deviceNumber, const std::string& url,
                               const ServiceFields& fields, Json::Value& reply, int timeoutSeconds);
