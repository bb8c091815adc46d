#include "BridgeScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace webengine {

QString PageFunctionsScript(const QStringList& names) {
  const QString list = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function(){var names=%1;names.forEach(function(n){window[n]=function(){"
             "var a=Array.prototype.slice.call(arguments);var t;"
             "try{t=JSON.stringify({name:n,args:a});}catch(e){return;}"
             "document.dispatchEvent(new CustomEvent('%2',{detail:t}));};});})();")
      .arg(list, QLatin1String(kBridgeEventName));
}

QString ChannelListenerScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString channel = QString::fromUtf8(file.readAll());
  // Calls made before the channel is up wait in order; the page may call during its load.
  return QStringLiteral(
             "(function(){%1\n"
             "var endpoint=null,waiting=[];"
             "function send(c){if(endpoint)endpoint.call(c.name,c.args);else waiting.push(c);}"
             "new QWebChannel(qt.webChannelTransport,function(ch){endpoint=ch.objects.qvBridge;"
             "waiting.forEach(send);waiting=[];});"
             "document.addEventListener('%2',function(e){var c;"
             "try{c=JSON.parse(String(e.detail));}catch(x){return;}"
             "if(!c||typeof c.name!=='string'||!Array.isArray(c.args))return;send(c);});"
             "})();")
      .arg(channel, QLatin1String(kBridgeEventName));
}

}  // namespace webengine
