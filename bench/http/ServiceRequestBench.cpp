// 1,000 signed service requests to the loopback TLS server through the service API, beside a
// plain loop of libcurl calls that sends the same multipart form over one reused handle, in the
// same run against the same server. Prints both rates and ours / plain (goal: at least 0.9).
// The two run in alternating blocks of 100, so a busy machine slows both alike, and both keep
// their connection from one iteration to the next.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "base/Md5.h"
#include "net/CurlHandles.h"
#include "net/HttpGlobal.h"
#include "net/ServerApi.h"
#include "net/ServiceTestSupport.h"
#include "service/LoopbackServer.h"
#include "service/SelfSignedCert.h"
#include "support/TempFolder.h"

namespace {

// Has to be a multiple of kBlock: the loop runs kRequests / kBlock whole blocks, 10 here, while
// the rates are worked out from kRequests itself.
constexpr int kRequests = 1000;
constexpr int kBlock = 100;
const ServiceFields kFields{{"page", "1"}, {"size", "20"}, {"type", "voice"}};

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Signs the request and builds its headers and form afresh on each call, so that work is part of
// the plain side's time; only the handle, and with it the connection, is carried over. Returns
// true only for a completed transfer with status 200.
bool PlainRequest(CURL* handle, const std::string& url, const std::string& caPem) {
  std::string times, sign;
  MakeTimesAndSign(service_test::kProduct, times, sign);
  CurlSlistPtr headers;
  curl_support::AppendHeader(headers, std::string("User-Agent:") + kDefaultUserAgent);
  for (const auto& [name, value] :
       MakeServiceHeaders(service_test::kChannel, "", service_test::kProduct, "",
                          service_test::kDevice, times, sign, true)) {
    curl_support::AppendHeader(headers, curl_support::HeaderLine(name, value));
  }
  CurlMimePtr form(curl_mime_init(handle));
  for (const auto& [name, value] : kFields) {
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
  }
  curl_mimepart* part = curl_mime_addpart(form.get());
  curl_mime_name(part, "signstr");
  // curl_mime_data copies the bytes, so the temporary digest string may die at the end of this
  // statement.
  curl_mime_data(part, GetStringMd5(MakeSignText(kFields)).c_str(), CURL_ZERO_TERMINATED);
  std::string body;
  // CURL_BLOB_COPY makes libcurl keep its own copy, so the handle does not depend on caPem or this
  // local struct after the call.
  curl_blob blob{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, form.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, curl_support::AppendToString);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  long status = 0;
  // curl_easy_perform also returns CURLE_OK for an HTTP error reply, hence the separate status
  // check, which is reached only after a completed transfer.
  bool ok = curl_easy_perform(handle) == CURLE_OK &&
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  // The handle outlives this call, but the form and header list are freed on return, and libcurl
  // holds only pointers to them. Clearing both options keeps the handle from pointing at freed
  // memory.
  curl_easy_setopt(handle, CURLOPT_MIMEPOST, nullptr);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
  return ok;
}

void BM_SignedRequestsAgainstPlainCurl(benchmark::State& state) {
  HttpGlobalInit();
  // The server is given a pointer to this certificate, so it is declared first and destroyed after
  // the server.
  standin::SelfSignedCert authority(nullptr, "Bench Authority");
  standin::LoopbackServer server(
      [](const standin::RecordedRequest&) {
        return standin::Reply::Status(200, R"({"code":1,"msg":"ok","data":{}})");
      },
      {.tls = true, .issuer = &authority});
  testing_support::TempFolder folder;
  folder.Write("ca.pem", authority.CertificatePem());
  if (!server.Start()) {
    state.SkipWithError("loopback server did not start");
    return;
  }
  service_test::WriteSettings({{"ca_bundle", folder.Utf8("ca.pem")}});
  const std::string url = server.BaseUrl() + "/api/list";

  // One untimed request each first: the first TLS connection of a handle loads the certificate
  // store, once per process for ours, and that is not the rate of requests.
  CurlEasyPtr handle(curl_easy_init());
  Json::Value warmReply;
  if (RequestServerApi(service_test::kChannel, "", service_test::kProduct, "",
                       service_test::kDevice, url, kFields, warmReply, 30) != kServiceOk ||
      !PlainRequest(handle.get(), url, authority.CertificatePem())) {
    state.SkipWithError("the first requests failed");
    return;
  }

  double ourTime = 0, plainTime = 0;
  std::vector<double> pairRatios;
  // Returns the seconds one block took, or -1.0 at the first failed request; a steady clock never
  // yields a negative time, so the two cannot be confused.
  auto ours = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) {
      Json::Value reply;
      if (RequestServerApi(service_test::kChannel, "", service_test::kProduct, "",
                           service_test::kDevice, url, kFields, reply, 30) != kServiceOk) {
        return -1.0;
      }
    }
    return Seconds(start);
  };
  auto plain = [&] {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kBlock; ++i) {
      if (!PlainRequest(handle.get(), url, authority.CertificatePem())) return -1.0;
    }
    return Seconds(start);
  };
  for (auto _ : state) {
    for (int block = 0; block < kRequests / kBlock; ++block) {
      double our = 0, their = 0;
      // Even blocks run ours first and odd blocks the plain loop, so neither side always gets the
      // same place in the pair. When the first half fails the second is skipped and set to 0, not
      // a negative value, so the error message names the side that failed.
      if (block % 2 == 0) {
        our = ours();
        their = our < 0 ? 0 : plain();
      } else {
        their = plain();
        our = their < 0 ? 0 : ours();
      }
      if (our < 0 || their < 0) {
        state.SkipWithError(our < 0 ? "a service request failed" : "a plain request failed");
        return;
      }
      ourTime += our;
      plainTime += their;
      // Plain over ours, so above 1 means ours is faster: 0.20 s plain against 0.25 s ours gives
      // 0.8.
      pairRatios.push_back(their / our);
    }
  }
  // Requests per side, not both together: 5 iterations give 5,000.
  const double n = static_cast<double>(state.iterations()) * kRequests;
  std::sort(pairRatios.begin(), pairRatios.end());
  const std::size_t mid = pairRatios.size() / 2;
  state.counters["ours_req_per_s"] = n / ourTime;
  state.counters["plain_req_per_s"] = n / plainTime;
  // The median of the pairs, so one disturbed block barely moves it. Five iterations of 10 blocks
  // give 50 ratios, an even count, so entries 24 and 25 of the sorted list are averaged.
  state.counters["ratio"] =
      pairRatios.size() % 2 == 1 ? pairRatios[mid] : (pairRatios[mid - 1] + pairRatios[mid]) / 2;
  state.counters["ratio_of_totals"] = plainTime / ourTime;
  state.counters["connections"] = static_cast<double>(server.ConnectionCount());
}

// Wall time is needed because much of a request is spent waiting for the server, which CPU time
// would miss. Each repetition runs the function again, with a new server and plain handle.
BENCHMARK(BM_SignedRequestsAgainstPlainCurl)
    ->Iterations(5)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
