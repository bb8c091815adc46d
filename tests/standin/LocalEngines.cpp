/*
 * Hands the host default options and sets up no engines or notes.
 */
#include "standin/LocalEngines.h"

namespace standin {

LocalEngines::LocalEngines() = default;
LocalEngines::~LocalEngines() = default;

LocalServiceHost::Options LocalEngines::HostOptions() { return {}; }

}  // namespace standin
