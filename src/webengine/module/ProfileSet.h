#pragma once

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QString>

class QWebEngineProfile;
class QWebEngineDownloadRequest;

namespace webengine {

class WebView;

// The cookies a profile holds, mirrored so that a response fetched again for its owner goes
// out with the same cookies the page sent.
class MirrorCookieJar : public QNetworkCookieJar {
 public:
  using QNetworkCookieJar::QNetworkCookieJar;
};

// One profile with what hangs on it: the client that fetches captured responses again.
struct ProfileEntry {
  QWebEngineProfile* profile = nullptr;
  QNetworkAccessManager* network = nullptr;
  int users = 0;
};

// The profiles of the process: the shared in-memory one under the empty key, kept until the
// engine ends; one kept on disk per cache folder otherwise, gone with its last browser.
class ProfileSet {
 public:
  ProfileSet(QString userAgent, QString acceptLanguage);
  ~ProfileSet();
  ProfileEntry& Acquire(const QString& cachePath);
  void Release(const QString& cachePath);
  ProfileEntry* Find(const QString& cachePath);
  void Clear();
  void Track(WebView* view);
  void Forget(WebView* view);

 private:
  void OnDownload(QWebEngineDownloadRequest* request);

  QString _userAgent;
  QString _acceptLanguage;
  QHash<QString, ProfileEntry> _entries;
  QList<WebView*> _views;
};

}  // namespace webengine
