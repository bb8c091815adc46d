#include "duilib/UIProbe.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "duilib/UIContainer.h"
#include "duilib/UIControl.h"
#include "duilib/UIEdit.h"
#include "duilib/UIManager.h"
#include "duilib/UIOption.h"
#include "duilib/UIRichEdit.h"
#include "duilib/UIWindowHost.h"

namespace DuiLib {

namespace {

// One field of a tab-separated line: tabs and line breaks of a text would break the line.
QString Field(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  return text;
}

QString Flags(CControlUI* c) {
  QString flags;
  if (c->IsVisible()) flags += QLatin1Char('v');
  if (c->IsEnabled()) flags += QLatin1Char('e');
  if (auto* option = dynamic_cast<COptionUI*>(c); option && option->IsSelected()) {
    flags += QLatin1Char('s');
  }
  if (c->IsFocused()) flags += QLatin1Char('f');
  // The focus frame drawn around it now.
  if (c->IsFocused() && c->GetManager() && c->GetManager()->Navigator().IsCueDrawn())
    flags += QLatin1Char('r');
  return flags.isEmpty() ? QStringLiteral("-") : flags;
}

void DescribeControl(CControlUI* c, int depth, const QPoint& origin, QString& out) {
  const RECT& rc = c->GetPos();
  out += QStringLiteral("C\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
             .arg(depth)
             .arg(Field(QString::fromStdWString(c->GetName().GetData())))
             .arg(QString::fromStdWString(c->GetClass()))
             .arg(origin.x() + rc.left)
             .arg(origin.y() + rc.top)
             .arg(rc.right - rc.left)
             .arg(rc.bottom - rc.top)
             .arg(Flags(c))
             .arg(Field(QString::fromStdWString(c->GetText().GetData())));
  if (auto* box = dynamic_cast<CContainerUI*>(c)) {
    for (int i = 0; i < box->GetCount(); ++i)
      DescribeControl(box->GetItemAt(i), depth + 1, origin, out);
  }
}

// A window behind a modal one takes no clicks although Qt leaves it enabled.
bool BlockedByModal(QWidget* w) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || modal == w) return false;
  for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    if (p == modal) return false;
  }
  return true;
}

QString DescribeWindows() {
  QString out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    const QRect frame = w->geometry();
    // Where the window's own code placed it, which is where the X server has it. Qt's native
    // window can keep the wrong corner (0,0) when the window manager reparents a new window while
    // another closes, and mapToGlobal() would then report a toast in the screen's corner.
    const QPoint origin = frame.topLeft();
    out += QStringLiteral("W\t%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
               .arg(w->windowHandle() ? QString::number(w->winId()) : QStringLiteral("0"))
               .arg(origin.x())
               .arg(origin.y())
               .arg(frame.width())
               .arg(frame.height())
               .arg(QString::fromLatin1(w->isEnabled() && !BlockedByModal(w) ? "e" : "-") +
                    QString::fromLatin1(w->isActiveWindow() ? "a" : "-"))
               .arg(Field(w->windowTitle()))
               .arg(QString::fromLatin1(w->metaObject()->className()));
    auto* host = dynamic_cast<UIWindowHost*>(w);
    CPaintManagerUI* pm = host ? host->PaintManager() : nullptr;
    if (pm && pm->GetRoot()) DescribeControl(pm->GetRoot(), 0, origin, out);
  }
  return out + QStringLiteral("end\n");
}

// One connection of a test: each line "tree" is answered with the windows, any other line with
// an empty answer. Plain sockets rather than Qt's network module, which the program's start
// would otherwise load (with the Kerberos and proxy libraries it needs) for a test's sake.
class ProbeConnection : public QObject {
 public:
  ProbeConnection(int fd, QObject* parent)
      : QObject(parent), _fd(fd), _readable(fd, QSocketNotifier::Read, this) {
    connect(&_readable, &QSocketNotifier::activated, this, [this] { Read(); });
  }
  ~ProbeConnection() override { ::close(_fd); }

 private:
  void Read() {
    char chunk[4096];
    const ssize_t n = ::recv(_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) return Close();
    _pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = _pending.find('\n')) != std::string::npos;) {
      const QByteArray line = QByteArray::fromStdString(_pending.substr(0, end)).trimmed();
      _pending.erase(0, end + 1);
      const QByteArray answer =
          line == "tree" ? DescribeWindows().toUtf8() : QByteArray("unknown\nend\n");
      if (!Send(answer)) return Close();
    }
  }
  // The connection blocks: the test reads while it waits for the answer's end.
  bool Send(const QByteArray& text) {
    for (qsizetype sent = 0; sent < text.size();) {
      const ssize_t n = ::send(_fd, text.constData() + sent,
                               static_cast<std::size_t>(text.size() - sent), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      sent += n;
    }
    return true;
  }
  void Close() {
    _readable.setEnabled(false);
    deleteLater();
  }

  const int _fd;
  QSocketNotifier _readable;
  std::string _pending;
};

// A socket file a run before left behind (nobody listens on it any more) is taken over. Anything
// else at the path is left as it is: a file or folder of someone's, or the socket of a program
// that still serves it.
bool BindProbe(int listener, const sockaddr_un& address) {
  const auto* at = reinterpret_cast<const sockaddr*>(&address);
  if (::bind(listener, at, sizeof(address)) == 0) return true;
  struct stat st {};
  if (errno != EADDRINUSE || ::lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode))
    return false;
  const int asker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (asker < 0) return false;
  const bool left = ::connect(asker, at, sizeof(address)) != 0 && errno == ECONNREFUSED;
  ::close(asker);
  return left && ::unlink(address.sun_path) == 0 && ::bind(listener, at, sizeof(address)) == 0;
}

}  // namespace

bool StartUiProbe(const std::string& path) {
  if (QApplication::instance() == nullptr) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return false;
  if (!BindProbe(listener, address)) {
    ::close(listener);
    return false;
  }
  // Only this user may connect.
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener, 8) != 0) {
    ::unlink(path.c_str());
    ::close(listener);
    return false;
  }
  auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read, QApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [listener, notifier] {
    for (int fd; (fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
      new ProbeConnection(fd, notifier);
  });
  return true;
}

void StartUiProbeFromEnvironment() {
  static bool started = false;
  if (started || QApplication::instance() == nullptr) return;
  started = true;
  const char* path = std::getenv("QV_UI_PROBE");
  if (path != nullptr) StartUiProbe(path);
}

}  // namespace DuiLib
