#pragma once

#include "platform/CrashSignals.h"

namespace platform {

// Writes the crash dump of the running process to an open file, from inside the signal
// handler (async-signal-safe). The format is ASCII text, one item per line, '\n' line ends:
//
//   QVDUMP 1
//   pid <decimal>
//   tid <decimal>
//   signal <decimal> <name> code <decimal>
//   address 0x<hex>              fault address (si_addr)
//   registers
//   <name> 0x<hex>               one line per general register of the machine context
//   backtrace <count>
//   0x<hex>                      return addresses, innermost first
//   maps
//   <the bytes of /proc/self/maps>
//   end
//
// Readers tell the sections apart by the lines "registers", "backtrace <n>", "maps" and "end";
// a dump cut short by a second fault lacks the "end" line.
bool WriteCrashDump(int fd, const CrashSignalInfo& info);

}  // namespace platform
