// Test seam for the system log: a program linked with this library keeps the last kKeptLines
// lines that it and its libraries send to the system log, so tests read the exact text and a
// long run (a fuzzer) stays within a bounded amount of memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace syslogcap {

struct Line {
    int priority = 0;   // as passed to syslog
    std::string ident;  // identity, options and facility given to openlog
    int option = 0;
    int facility = 0;
    std::string text;
};

inline constexpr std::size_t kKeptLines = 10000;

// The kept lines, oldest first.
std::vector<Line> lines();
std::vector<std::string> texts();
void clear();

}  // namespace syslogcap
