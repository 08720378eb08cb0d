// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The console table, and every repetition's time per iteration kept by name, so that a program
// can print each figure beside its baseline as min/median/max over the repetitions once all have
// run. RunBenchmarks repeats a program's benchmarks in a random interleaving, so that a figure
// and its baseline are measured over the same stretch of a busy machine.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "rounds.h"

class TimedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A run that failed has no time worth a ratio; its figure stays missing.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            const std::string name = NameOf(r);
            if (samples_.find(name) == samples_.end()) order_.push_back(name);
            const double perSecond = benchmark::GetTimeUnitMultiplier(r.time_unit);
            samples_[name].push_back(r.GetAdjustedRealTime() / perSecond);
            units_[name] = benchmark::GetTimeUnitString(r.time_unit);
            perSecond_[name] = perSecond;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTime per iteration over the repetitions:\n");
        std::printf("  %-44s %12s %12s %12s\n", "", "min", "median", "max");
        for (const std::string& name : order_) {
            const Spread s = Time(name);
            std::printf("  %-44s %12.4g %12.4g %12.4g %s (%zu)\n", name.c_str(), s.min, s.median,
                        s.max, units_[name].c_str(), s.count);
        }
        Summarise();
    }

    // In the benchmark's own unit; name: the function name and its arguments, as in
    // "BM_Decode/4096".
    Spread Time(const std::string& name) const {
        const auto it = samples_.find(name);
        if (it == samples_.end()) return {};
        std::vector<double> inUnit = it->second;
        for (double& t : inUnit) t *= perSecond_.at(name);
        return SpreadOf(inUnit);
    }

    // figure / baseline of the same repetition, over the repetitions.
    Spread Ratio(const std::string& figure, const std::string& baseline) const {
        const auto f = samples_.find(figure), b = samples_.find(baseline);
        if (f == samples_.end() || b == samples_.end()) return {};
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(f->second.size(), b->second.size()); ++i) {
            if (b->second[i] > 0) ratios.push_back(f->second[i] / b->second[i]);
        }
        return SpreadOf(ratios);
    }

    // One line: the ratio's median with its spread, and the target where there is one.
    void PrintRatio(const std::string& figure, const std::string& baseline,
                    double target = 0) const {
        const Spread r = Ratio(figure, baseline);
        if (r.count == 0) return;
        std::printf("  %-34s / %-30s %8.3fx (%.3f-%.3f)", figure.c_str(), baseline.c_str(),
                    r.median, r.min, r.max);
        if (target > 0) std::printf("  target at most %gx", target);
        std::printf("\n");
    }

protected:
    // Each program's own lines after the table of spreads.
    virtual void Summarise() {}

    static std::string NameOf(const Run& r) {
        return r.run_name.args.empty() ? r.run_name.function_name
                                       : r.run_name.function_name + "/" + r.run_name.args;
    }

    std::map<std::string, std::vector<double>> samples_;  // seconds per iteration
    std::map<std::string, std::string> units_;
    std::map<std::string, double> perSecond_;  // the unit's ticks per second
    std::vector<std::string> order_;           // as first reported
};

// Runs the program's benchmarks `repetitions` times each in a random interleaving (the command
// line may say otherwise) and reports through reporter. The exit status for main.
inline int RunBenchmarks(int argc, char** argv, TimedReporter& reporter, int repetitions = 10) {
    std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args{argv[0], interleave.data(), repeat.data()};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
