/*
 * Restarts and reads the kernel's high-water mark of resident memory through /proc, falling back
 * to getrusage when no VmHWM line is found.
 */
#include "peak_memory.h"

#include <sys/resource.h>

#include <fstream>
#include <string>

namespace rodo::bench {

void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // in kB
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace rodo::bench
