#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>

namespace webengine {

// The one object a page's bridge script reaches over the web channel. It lives in a script
// world of its own, so the page's scripts (and frames of other origins) never touch the
// channel; they reach it only through the functions placed on the main frame's window.
class BridgeEndpoint : public QObject {
  Q_OBJECT
 public:
  using Receiver = std::function<void(const QString& name, const QVariantList& args)>;
  explicit BridgeEndpoint(Receiver receiver, QObject* parent = nullptr)
      : QObject(parent), _receiver(std::move(receiver)) {}

  Q_INVOKABLE void call(const QString& name, const QVariantList& args) {
    if (_receiver) _receiver(name, args);
  }

 private:
  Receiver _receiver;
};

}  // namespace webengine
