#pragma once

#include <QString>
#include <QStringList>

namespace webengine {

// The event name the page's functions raise on the main frame's document.
inline constexpr const char* kBridgeEventName = "qv-bridge-call";
// The event the bridge's world raises on the document once it listens.
inline constexpr const char* kBridgeReadyEventName = "qv-bridge-ready";
// The console line a page's first call writes to have the bridge's world made.
inline constexpr const char* kBridgeWantedMessage = "qv-bridge-wanted";

// Placed into the page's own script world: one function per name on window. A call carries
// its arguments as JSON text in a document event, which crosses into the bridge's world. Until
// that world answers, calls wait in order; the first of them asks for it on the console.
QString PageFunctionsScript(const QStringList& names);
// Run in the bridge's isolated world when a page asks for it: listens for those events and
// hands them to the channel's endpoint, then tells the page it listens. Running it again in
// the same document only repeats that answer. Made once per process; empty when the channel's
// script cannot be read.
const QString& ChannelListenerScript();

}  // namespace webengine
