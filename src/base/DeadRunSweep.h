#pragma once

#include <atomic>
#include <string>

// The sweep at a start: the records in the folder that no live run holds any more name what
// dead runs made; that goes (base/RunLeftovers.h says how it is told from everything else),
// and so do the records, but for what cannot be looked at or deleted now, which stays recorded
// for a later start. `folder` is UTF-8 and ends with '/'; `storeTemp` is where extracted audio
// lies, every link resolved. Stops at its next step once `stop` is set.
namespace run_records {

void SweepDeadRecords(const std::string& folder, const std::string& storeTemp,
                      const std::atomic<bool>& stop);

}  // namespace run_records
