#pragma once

#include "webengine/WebEngine.h"

#include <string>

namespace webengine {

// The engine module of this process, loaded and started on the first call; later calls answer
// the same engine. Null when the module or the engine cannot be had here; `error` then says why
// (logged once by the caller). UI thread only.
IEngine* LoadEngine(const QString& userAgent, const QString& acceptLanguage, std::string* error);
// The engine when it has been loaded, without loading it.
IEngine* LoadedEngine();
// Ends the engine when it was loaded; the module itself stays mapped until the process ends,
// because Qt keeps references into it.
void UnloadEngine();
// The module's file name beside the program; QV_WEBENGINE_MODULE names another file.
QString ModulePath();

}  // namespace webengine
