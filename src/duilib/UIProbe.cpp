#include "duilib/UIProbe.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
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

}  // namespace

void StartUiProbeFromEnvironment() {
  static bool started = false;
  if (started || QApplication::instance() == nullptr) return;
  started = true;
  const char* path = std::getenv("QV_UI_PROBE");
  if (path == nullptr || *path == '\0') return;
  auto* server = new QLocalServer(QApplication::instance());
  QLocalServer::removeServer(QString::fromUtf8(path));
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(QString::fromUtf8(path))) return;
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        while (socket->canReadLine()) {
          const QByteArray line = socket->readLine().trimmed();
          if (line == "tree")
            socket->write(DescribeWindows().toUtf8());
          else
            socket->write("unknown\nend\n");
        }
      });
    }
  });
}

}  // namespace DuiLib
