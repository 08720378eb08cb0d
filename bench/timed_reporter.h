// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The console table, and each benchmark's time per iteration kept by name so that a program can
// print its figures beside their baselines once all have run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that failed has no time worth a ratio; its figure stays missing.
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                times_[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        }
    }

protected:
    std::map<std::string, double> times_;  // adjusted real time, in the benchmark's unit
};
