#include "BridgeScripts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace webengine {
namespace {

QString BuildChannelListenerScript() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString channel = QString::fromUtf8(file.readAll());
  // The transport may reach this world a moment after the script does: it is looked for again
  // for a while rather than taken for missing. Calls made before the channel is up wait in order.
  return QStringLiteral(
             "(function(){if(!window.__qvBridgeListens){window.__qvBridgeListens=true;%1\n"
             "var endpoint=null,waiting=[],tries=0;"
             "function send(c){if(endpoint)endpoint.call(c.name,c.args);else waiting.push(c);}"
             "function connect(){if(!(window.qt&&qt.webChannelTransport)){"
             "if(++tries<500)setTimeout(connect,10);return;}"
             "new QWebChannel(qt.webChannelTransport,function(ch){endpoint=ch.objects.qvBridge;"
             "waiting.forEach(send);waiting=[];});}"
             "connect();"
             "document.addEventListener('%2',function(e){var c;"
             "try{c=JSON.parse(String(e.detail));}catch(x){return;}"
             "if(!c||typeof c.name!=='string'||!Array.isArray(c.args))return;send(c);});}"
             "document.dispatchEvent(new CustomEvent('%3'));"
             "})();")
      .arg(channel, QLatin1String(kBridgeEventName), QLatin1String(kBridgeReadyEventName));
}

}  // namespace

QString PageFunctionsScript(const QStringList& names) {
  const QString list = QString::fromUtf8(
      QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
  // The console is taken before any script of the page runs, so a page that replaces it
  // does not silence its own first call.
  return QStringLiteral(
             "(function(){var names=%1,ready=false,asked=false,waiting=[];"
             "var ask=console.log.bind(console);"
             "function raise(t){document.dispatchEvent(new CustomEvent('%2',{detail:t}));}"
             "document.addEventListener('%3',function(){if(ready)return;ready=true;"
             "var w=waiting;waiting=[];w.forEach(raise);});"
             "names.forEach(function(n){window[n]=function(){"
             "var a=Array.prototype.slice.call(arguments);var t;"
             "try{t=JSON.stringify({name:n,args:a});}catch(e){return;}"
             "if(ready){raise(t);return;}"
             "waiting.push(t);if(!asked){asked=true;ask('%4');}};});})();")
      .arg(list, QLatin1String(kBridgeEventName), QLatin1String(kBridgeReadyEventName),
           QLatin1String(kBridgeWantedMessage));
}

const QString& ChannelListenerScript() {
  static const QString script = BuildChannelListenerScript();
  return script;
}

}  // namespace webengine
