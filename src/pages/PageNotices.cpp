#include "pages/PageNotices.h"

#include "base/Logger.h"
#include "ui/BaseWnd.h"
#include "ui/UIMgr.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace {

// Until the window manager offers its own toast here, a plain label over the window stands in
// for it.
class DefaultPageNotices : public IPageNotices {
 public:
  void ShowToast(BaseWnd* on, const std::wstring& text, int kind) override {
    LOG_INFO(L"toast (%d): %ls", kind, text.c_str());
    QWidget* host = on ? on->GetHWND() : nullptr;
    if (!host && UIMgr::Instance().GetMainWnd()) host = UIMgr::Instance().GetMainWnd()->GetHWND();
    if (!host) return;
    auto* label = new QLabel(QString::fromStdWString(text), host);
    label->setStyleSheet(kind == 1 ? "background:#E6FF2E2E;color:white;padding:8px 16px;"
                                     "border-radius:8px;"
                                   : "background:#E6171718;color:white;padding:8px 16px;"
                                     "border-radius:8px;");
    label->adjustSize();
    label->move((host->width() - label->width()) / 2, (host->height() - label->height()) / 2);
    label->show();
    QPointer<QLabel> alive(label);
    QTimer::singleShot(3000, label, [alive]() {
      if (alive) alive->deleteLater();
    });
  }
};

IPageNotices* g_notices = nullptr;

}  // namespace

IPageNotices& GetPageNotices() {
  static DefaultPageNotices defaults;
  return g_notices ? *g_notices : defaults;
}

void SetPageNotices(IPageNotices* notices) { g_notices = notices; }
