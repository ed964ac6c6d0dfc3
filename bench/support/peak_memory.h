// The peak resident memory of this process, measured from a chosen moment
// (so that one benchmark's figure is not another's).
#pragma once

namespace rodo::bench {

// Starts the peak over from the memory in use now (Linux clear_refs).
void resetPeakMemory();
// The peak since the last reset (or since the start), in MB.
double peakMegabytes();

}  // namespace rodo::bench
