#pragma once

#include <QString>
#include <QStringList>

namespace webengine {

// The event name the page's functions raise on the main frame's document.
inline constexpr const char* kBridgeEventName = "qv-bridge-call";

// Placed into the page's own script world: one function per name on window. A call carries
// its arguments as JSON text in a document event, which crosses into the bridge's world.
QString PageFunctionsScript(const QStringList& names);
// Placed into the bridge's isolated world: listens for those events and hands them to the
// channel's endpoint. Empty when the channel's script cannot be read.
QString ChannelListenerScript();

}  // namespace webengine
