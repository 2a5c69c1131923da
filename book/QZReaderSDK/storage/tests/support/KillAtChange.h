// Work run in a forked child that is killed (SIGKILL) as it begins a chosen change to the file
// system, so that a test can kill it at every change in turn: each system call that writes,
// truncates, creates, links, renames or removes a file or folder counts as one change.
#pragma once

#include <functional>
#include <string>

namespace dbtest {

struct KilledRun {
    // The changes the child began, the one it was killed at included.
    int changes = 0;
    bool killed = false;
    // The child's exit code when it ended by itself, else -1.
    int exitCode = -1;
    // Why the child could not be run or followed; empty when it was.
    std::string problem;
};

// Forks a child that runs `prepare` (its changes are not counted; a non-zero result ends the
// child with the problem "prepare failed"), then `work`, and ends with `work`'s result as its
// exit code (124 for one outside 0..123). The child is killed as it begins its change numbered
// `killAt` after `prepare` (from 1); with 0 it runs to its end. The test process must run no
// other thread.
KilledRun runKilledAtChange(std::function<int()> const& prepare, std::function<int()> const& work,
                            int killAt);

}  // namespace dbtest
