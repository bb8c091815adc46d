/*
 * Carries a page's request to the program's message window. RegisterJsBridges enters the function
 * in CefMgr's table, from where RunJsBridge calls it with the page's arguments; the function
 * checks the address, wraps it in a JSON object and lets SendToBgWnd post it with the action code
 * that tells the receiver what to do.
 */
#include "browser/JsBridge.h"

#include "base/Logger.h"
#include "base/MsgWindow.h"
#include "browser/CefMgr.h"
#include "platform/LocalMessageSocket.h"

#include <QUrl>

#include <json/json.h>

bool SendToBgWnd(const std::string& text, int actionCode) {
  const std::wstring className = CefMgr::Instance().BridgeWindowClass();
  platform::LocalMessage message;
  message.id = MsgWindow::kCopyData;
  message.wParam = static_cast<uint64_t>(actionCode);
  message.bytes = text;
  // An empty class name names no window, so it counts as a failure before anything is posted.
  if (className.empty() || !platform::PostLocalMessage(className, message)) {
    LOG_WARN(L"FindRkMediaBgWnd Failed.");
    return false;
  }
  return true;
}

bool JsOpenQQService(const QVariantList& args) {
  LOG_DEBUG(L"=============JsOpenQQService============");
  if (args.isEmpty()) {
    LOG_DEBUG(L"=============JsOpenQQService111111111111============");
    return false;
  }
  // A page's script chooses the value: only a web address goes on, never a local path, a
  // program or another scheme.
  if (args.first().typeId() != QMetaType::QString) {
    LOG_WARN(L"JsOpenQQService refused: the address is not text");
    return false;
  }
  const QString address = args.first().toString();
  // Strict mode makes a malformed address invalid, where the tolerant default would try to repair
  // it.
  const QUrl url(address, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
      url.host().isEmpty()) {
    LOG_WARN(L"JsOpenQQService refused: not an http or https address");
    return false;
  }
  Json::Value value(Json::objectValue);
  // The text goes on as the page gave it; the parsed url serves only the checks above.
  value["url"] = address.toStdString();
  Json::StyledWriter writer;
  // The result is not passed on: the page gets true once its address is accepted, even when no
  // window took the message.
  SendToBgWnd(writer.write(value), kJsActionOpenUrl);
  return true;
}

void RegisterJsBridges() { CefMgr::Instance().SetJsBridge("JsOpenQQService", &JsOpenQQService); }
