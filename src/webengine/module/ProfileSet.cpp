#include "ProfileSet.h"

#include "WebView.h"

#include <QCryptographicHash>
#include <QDir>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace webengine {

ProfileSet::ProfileSet(QString userAgent, QString acceptLanguage)
    : _userAgent(std::move(userAgent)), _acceptLanguage(std::move(acceptLanguage)) {}

ProfileSet::~ProfileSet() { Clear(); }

ProfileEntry& ProfileSet::Acquire(const QString& cachePath) {
  auto it = _entries.find(cachePath);
  if (it == _entries.end()) {
    ProfileEntry entry;
    if (cachePath.isEmpty()) {
      entry.profile = new QWebEngineProfile();  // off the record: nothing reaches the disk
    } else {
      // The storage name only has to be stable per folder and free of path separators.
      const QString name = QString::fromLatin1(
          QCryptographicHash::hash(cachePath.toUtf8(), QCryptographicHash::Sha1).toHex());
      entry.profile = new QWebEngineProfile(name);
      QDir().mkpath(cachePath);
      entry.profile->setPersistentStoragePath(cachePath);
      entry.profile->setCachePath(QDir(cachePath).filePath(QStringLiteral("cache")));
      entry.profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    }
    if (!_userAgent.isEmpty()) entry.profile->setHttpUserAgent(_userAgent);
    if (!_acceptLanguage.isEmpty()) entry.profile->setHttpAcceptLanguage(_acceptLanguage);
    auto* network = new QNetworkAccessManager();
    auto* jar = new MirrorCookieJar(network);
    network->setCookieJar(jar);
    jar->setParent(network);
    QWebEngineCookieStore* store = entry.profile->cookieStore();
    QObject::connect(store, &QWebEngineCookieStore::cookieAdded, jar,
                     [jar](const QNetworkCookie& c) { jar->insertCookie(c); });
    QObject::connect(store, &QWebEngineCookieStore::cookieRemoved, jar,
                     [jar](const QNetworkCookie& c) { jar->deleteCookie(c); });
    store->loadAllCookies();
    entry.network = network;
    QObject::connect(entry.profile, &QWebEngineProfile::downloadRequested, network,
                     [this](QWebEngineDownloadRequest* request) { OnDownload(request); });
    it = _entries.insert(cachePath, entry);
  }
  ++it->users;
  return *it;
}

ProfileEntry* ProfileSet::Find(const QString& cachePath) {
  auto it = _entries.find(cachePath);
  return it == _entries.end() ? nullptr : &*it;
}

void ProfileSet::Release(const QString& cachePath) {
  auto it = _entries.find(cachePath);
  if (it == _entries.end()) return;
  if (--it->users > 0) return;
  // The shared in-memory profile lives as long as the engine: making it again for every
  // browser costs each new page its first paint, and it holds nothing on disk to let go of.
  if (cachePath.isEmpty()) return;
  delete it->network;
  delete it->profile;
  _entries.erase(it);
}

void ProfileSet::Clear() {
  // Pages first: a profile deleted under a living page takes the process down.
  for (WebView* view : QList<WebView*>(_views)) view->DropPage();
  _views.clear();
  for (ProfileEntry& entry : _entries) {
    delete entry.network;
    delete entry.profile;
  }
  _entries.clear();
}

void ProfileSet::Track(WebView* view) { _views.append(view); }

void ProfileSet::Forget(WebView* view) { _views.removeAll(view); }

void ProfileSet::OnDownload(QWebEngineDownloadRequest* request) {
  for (WebView* view : _views) {
    if (view->OwnsPage(request->page())) {
      view->HandleDownload(request);
      return;
    }
  }
  request->cancel();
}

}  // namespace webengine
