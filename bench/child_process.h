#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "large_snapshot.h"

namespace pellory::bench {

// The command-line program, as the platform would start an extension's process: a fresh executable, its
// libraries loaded, nothing warm but the page cache.
std::string pelloryProgram();

// An extension's own program, built beside `pellory` ("pellory-widget-extension", …): the process the
// platform starts for a request or a tap.
std::string extensionProgram(const std::string& name);

// The `pellory` of an earlier build to compare against in the same run (the environment's
// PELLORY_BASELINE_PROGRAM); empty when none is set.
std::string baselineProgram();
// The extension's program of that name beside the baseline's; empty when no baseline is set.
std::string baselineExtensionProgram(const std::string& name);

// One run of a program in a process of its own, its output thrown away; started through measured_run, so
// that its peak is its own.
struct ChildRun {
  bool succeeded = false;  // exited with status 0
  long peakKiB = 0;        // the child's peak resident memory, whole process (wait4's ru_maxrss)
};
ChildRun runChild(const std::vector<std::string>& arguments);

// Runs `arguments` once per iteration, each in a process of its own, and reports the median of the runs'
// peak resident memory as the counter "peakMiB". A failed run fails the benchmark.
void runChildEachIteration(benchmark::State& state, const std::vector<std::string>& arguments);

}  // namespace pellory::bench
