#include "webengine/GlSharing.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

// Qt offers no public call to set the shared context once the application exists; Qt WebEngine
// uses the same exported function for it.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace webengine {
namespace {

QOpenGLContext* g_shared = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void DropLateAttributeWarning(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
  if (type == QtWarningMsg && text.contains(QLatin1String("AA_ShareOpenGLContexts"))) return;
  if (g_previousHandler != nullptr) g_previousHandler(type, context, text);
}

// Before the platform goes: the context's driver state belongs to it.
void ReleaseSharedContext() {
  if (QOpenGLContext::globalShareContext() == g_shared) qt_gl_set_global_share_context(nullptr);
  delete g_shared;
  g_shared = nullptr;
}

}  // namespace

void ShareGlContextWithEngine() {
  if (QOpenGLContext::globalShareContext() != nullptr) return;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return;
  // The engine's core library checks for this context the moment it is loaded and otherwise
  // warns and leaves Chromium without GL; the browser's drawing widgets share with it from
  // their first frame. Made the way the application itself makes it when asked at its start,
  // kept even when the platform has no GL (the engine then draws in software, as it would).
  g_shared = new QOpenGLContext;
  g_shared->setFormat(QSurfaceFormat::defaultFormat());
  g_shared->create();
  qt_gl_set_global_share_context(g_shared);
  qAddPostRoutine(ReleaseSharedContext);
  // The browser's drawing widgets read the attribute when they move between windows, to keep
  // their GL resources, so it matters now as much as at the start. Qt warns that it belongs
  // before the application, which holds only for the context made at the start: made here.
  g_previousHandler = qInstallMessageHandler(&DropLateAttributeWarning);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  qInstallMessageHandler(g_previousHandler);
}

}  // namespace webengine
