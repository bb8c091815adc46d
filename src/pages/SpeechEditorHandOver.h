#pragma once

#include <string>

// Puts a text into the text-to-speech page's editor and shows that page (text input tab) in the
// main window. When the editor already holds a different text the user is asked first; an
// empty text is never handed over. False when nothing was handed over.
bool HandTextToSpeechEditor(const std::wstring& text);
