#pragma once
// Memory and time figures for the benchmarks, from /proc/self/status and
// getrusage. Sizes in bytes.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace rqbench {

// A "Vm...:  1234 kB" line of /proc/self/status, in bytes (0 if missing).
inline std::uint64_t procStatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t keyLen = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, keyLen, key) == 0 && line.size() > keyLen && line[keyLen] == ':')
            return std::stoull(line.substr(keyLen + 1)) * 1024;
    }
    return 0;
}

inline std::uint64_t currentRss() { return procStatusBytes("VmRSS"); }

// Peak resident set since the start (or since resetPeakRss()).
inline std::uint64_t peakRss() { return procStatusBytes("VmHWM"); }

// Peak resident set of the whole run, as getrusage reports it.
inline std::uint64_t maxRssRusage() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<std::uint64_t>(ru.ru_maxrss) * 1024;
}

// Restarts the VmHWM peak at the current resident set (Linux 4.0 and later:
// writing 5 to clear_refs). Returns false where that is not possible.
inline bool resetPeakRss() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU time (user + system) of the process so far.
inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double mib(std::uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace rqbench
