/*
 * Asks a running program for its window tree over a Unix socket and turns the tab-separated reply
 * into windows with their controls, which the lookups then search. Controls stay in the flat order
 * of the reply, and depth alone tells nesting: what lies inside a control is the run of deeper
 * entries right after it. Lookups that return pointers point into the window's own control list,
 * so they hold only while that window lives and its list is unchanged.
 */
#include "journey/UiProbe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace journey {

namespace {

// Empty fields are kept, so "a\t\tb" gives three, and an empty line still gives one, which makes
// reading f[0] valid for every line.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find('\t', start);
    fields.push_back(line.substr(start, at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return fields;
}

int Int(const std::string& text) { return std::atoi(text.c_str()); }

}  // namespace

const UiControl* UiWindow::Find(const std::string& name, const std::string& text) const {
  for (const UiControl& c : controls) {
    if (c.name == name && c.Visible() && (text.empty() || c.text == text)) return &c;
  }
  return nullptr;
}

const UiControl* UiWindow::Focused() const {
  for (const UiControl& c : controls) {
    if (c.Focused()) return &c;
  }
  return nullptr;
}

// The control must be an element of this window's own list, not a copy, because its index comes
// from its address. With depths 2, 3, 4, 2 the first entry's search covers the 3 and the 4 and
// stops at the next 2.
std::string UiWindow::TextOn(const UiControl& c, const std::string& name) const {
  if (name.empty() && !c.text.empty()) return c.text;
  const std::size_t at = static_cast<std::size_t>(&c - controls.data());
  for (std::size_t j = at + 1; j < controls.size() && controls[j].depth > c.depth; ++j) {
    const UiControl& inner = controls[j];
    if ((name.empty() || inner.name == name) && !inner.text.empty()) return inner.text;
  }
  return {};
}

std::string UiWindow::FocusedText() const {
  const UiControl* c = Focused();
  return c ? TextOn(*c) : std::string();
}

std::vector<const UiControl*> UiWindow::WithText(const std::string& text) const {
  std::vector<const UiControl*> found;
  for (const UiControl& c : controls) {
    if (c.Visible() && c.text.find(text) != std::string::npos) found.push_back(&c);
  }
  return found;
}

std::vector<const UiControl*> UiWindow::All(const std::string& name) const {
  std::vector<const UiControl*> found;
  for (const UiControl& c : controls) {
    if (c.Visible() && c.name == name) found.push_back(&c);
  }
  return found;
}

// No value means no complete reply; an empty list means a complete reply without windows.
std::optional<std::vector<UiWindow>> ReadWindows(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
  std::string text;
  bool complete = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      ::write(fd, "tree\n", 5) == 5) {
    // A program busy on its UI thread answers late; one that never answers is a finding.
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // The 20 seconds bound each wait for more data, not the whole reply.
      if (::poll(&p, 1, 20000) <= 0) break;
      char chunk[65536];
      const ssize_t n = ::read(fd, chunk, sizeof(chunk));
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
      // The marker counts only as a whole line: text ending in "send\n" does not finish the reply.
      if (text.size() >= 4 && text.compare(text.size() - 4, 4, "end\n") == 0 &&
          (text.size() == 4 || text[text.size() - 5] == '\n')) {
        complete = true;
        break;
      }
    }
  }
  ::close(fd);
  if (!complete) return std::nullopt;
  std::vector<UiWindow> windows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f[0] == "W" && f.size() >= 9) {
      UiWindow w;
      w.xid = std::strtoul(f[1].c_str(), nullptr, 10);
      w.box = {Int(f[2]), Int(f[3]), Int(f[4]), Int(f[5])};
      w.enabled = f[6].find('e') != std::string::npos;
      w.active = f[6].find('a') != std::string::npos;
      w.title = f[7];
      w.cls = f[8];
      windows.push_back(std::move(w));
    } else if (f[0] == "C" && f.size() >= 10 && !windows.empty()) {
      UiControl c;
      c.depth = Int(f[1]);
      c.name = f[2];
      c.cls = f[3];
      c.box = {Int(f[4]), Int(f[5]), Int(f[6]), Int(f[7])};
      c.flags = f[8];
      c.text = f[9];
      // A control belongs to the latest window line before it.
      windows.back().controls.push_back(std::move(c));
    }
  }
  return windows;
}

}  // namespace journey
