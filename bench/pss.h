#pragma once

// This process's proportional set size (PSS) in MiB, as the benchmarks
// report memory: what it maps alone, and its share of what it shares.

#include <fstream>
#include <string>

inline double PssMib() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string line; std::getline(rollup, line);) {
        if (line.starts_with("Pss:")) return std::stod(line.substr(4)) / 1024;
    }
    return 0;
}
