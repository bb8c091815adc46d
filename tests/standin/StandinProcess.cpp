/*
 * Runs a service program as a child process and talks to it over HTTP on the loopback address. The
 * constructor starts the child and gathers its output until the READY line yields the port; Get
 * and Post then build their addresses from that port, so they are of use only once Ready() holds.
 * Each request goes through Exchange with a curl handle of its own. Closing the child's input is
 * the request to stop, made by the destructor if the child still runs.
 */
#include "standin/StandinProcess.h"

#include <curl/curl.h>

#include <cstdlib>

namespace standin {
namespace {

// curl may call this several times for one body, so it appends; returning any other count than it
// was given would make curl abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// A null body sends a GET, a non-null one a POST, even when empty. When the transfer fails, status
// stays 0 though body may already hold part of an answer.
HttpAnswer Exchange(const std::string& url, const std::string* body,
                    const std::vector<std::string>& headers) {
  HttpAnswer answer;
  CURL* curl = curl_easy_init();
  if (!curl) return answer;
  curl_slist* list = nullptr;
  for (const auto& header : headers) list = curl_slist_append(list, header.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  // A person gives up on a local answer after minutes, not seconds: the engines have no bound.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (body) {
    // curl keeps only the pointer, so the body must outlive the transfer; the explicit size lets
    // audio or image bytes contain zeros.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
  }
  if (curl_easy_perform(curl) == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    char* type = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
    // The string belongs to the handle, so it is copied before the cleanup; it is null when the
    // answer named no type.
    if (type) answer.contentType = type;
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return answer;
}

}  // namespace

StandinProcess::StandinProcess(const std::string& program, std::vector<std::string> extraArgs,
                               const std::string& configFolder) {
  platform::ChildProcessOptions options;
  options.program = program;
  options.args = {"--config-dir", configFolder.empty() ? _config.str() : configFolder};
  options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
  options.inputPipe = true;
  if (_child.Start(options) != 0) return;
  // Set-up reads the voices before READY: on a busy machine with a sanitizer, several seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  char buffer[512];
  // A read may end inside the number, so the newline after READY is awaited too: "READY 80"
  // followed by "80\n" must not give port 80.
  while (_output.find('\n', _output.find("READY ")) == std::string::npos ||
         _output.find("READY ") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Leaving early keeps the port at 0, so Ready() is false while Output() still shows what came.
    if (left.count() <= 0) return;
    std::size_t count = 0;
    if (_child.Read(buffer, sizeof buffer, count, left) != platform::ChildProcess::kData) return;
    _output.append(buffer, count);
  }
  _port = static_cast<std::uint16_t>(std::atoi(_output.c_str() + _output.find("READY ") + 6));
}

StandinProcess::~StandinProcess() {
  if (!_child.HasExited()) StopByClosingInput(std::chrono::seconds(60));
}

// A child that outlasts the bound is killed and then waited for briefly, and the result is false
// whatever its exit code.
bool StandinProcess::StopByClosingInput(std::chrono::milliseconds bound) {
  _child.CloseInput();
  if (!_child.WaitForExit(bound)) {
    _child.Kill();
    _child.WaitForExit(std::chrono::seconds(5));
    return false;
  }
  return _child.ExitCode() == 0;
}

HttpAnswer StandinProcess::Get(const std::string& path) const {
  return Exchange(BaseUrl() + path, nullptr, {});
}

HttpAnswer StandinProcess::Post(const std::string& path, const std::string& body,
                                const std::vector<std::string>& headers) const {
  return Exchange(BaseUrl() + path, &body, headers);
}

std::string FormEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give table indexes of 0 to 15: 0xE4 becomes "%E4".
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string Base64Encode(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 because size() - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                       (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One or two bytes left over are padded to four characters: "M" gives "TQ==" and "Ma" gives
  // "TWE=".
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace standin
