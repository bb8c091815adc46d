#include "net/DownloadResumeRecord.h"

#include "base/DownloadPartNames.h"
#include "platform/Fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// A validator is a header value: anything longer is not one a server sent.
constexpr std::size_t kMaxValidator = 1024;

}  // namespace

std::string PickResumeValidator(const std::string& etag, const std::string& lastModified) {
  if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
  return lastModified;
}

std::string ReadResumeRecord(const std::string& tempPath) {
  int fd = open(ResumeRecordPath(tempPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kMaxValidator + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  if (got > kMaxValidator) return {};
  text.resize(got);
  return text;
}

bool WriteResumeRecord(const std::string& tempPath, const std::string& validator, bool* made) {
  bool madeHere = false;
  if (made) *made = false;
  if (validator.empty() || validator.size() > kMaxValidator) {
    RemoveResumeRecord(tempPath);  // an older record must not vouch for the new bytes
    return false;
  }
  // A record cut short by a crash no longer matches, which only costs a fresh start.
  int fd = platform::OpenMaking(ResumeRecordPath(tempPath), O_WRONLY | O_TRUNC, madeHere);
  if (fd < 0) return false;
  if (made) *made = madeHere;
  const bool written = platform::WriteAllBytes(fd, validator);
  const bool ok = close(fd) == 0 && written;
  if (!ok) RemoveResumeRecord(tempPath);
  return ok;
}

void RemoveResumeRecord(const std::string& tempPath) { unlink(ResumeRecordPath(tempPath).c_str()); }
