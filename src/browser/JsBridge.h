#pragma once

#include <QVariantList>

#include <string>

// The page functions of the JavaScript bridge and their way to the main window's logic: the
// hidden message window's text message.

// Action codes of that text message.
inline constexpr int kJsActionOpenUrl = 3;

// Hands the UTF-8 text to the message window with the action code; false when no such window
// answers.
bool SendToBgWnd(const std::string& text, int actionCode);
// "JsOpenQQService"(address): asks the client to open a web address in the user's browser.
bool JsOpenQQService(const QVariantList& args);
// Puts every bridge function into the browser manager's table.
void RegisterJsBridges();
