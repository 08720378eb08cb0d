// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Figures and their baselines measured round by round: every round runs each task once, in an
// order that rotates from round to round, so that whatever the machine does meanwhile falls on a
// figure and its baseline alike. A ratio is taken within each round and reported as min, median
// and max over the rounds, beside the absolute times. Needs no benchmark library, so that a
// program timing other processes can use it too.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct Spread {
    double min = 0, median = 0, max = 0;
    size_t count = 0;  // values; 0: the figure was never measured
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.min = values.front();
    s.max = values.back();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.count = n;
    return s;
}

// Keeps the compiler from dropping work whose result is only looked at through p.
inline void Keep(const void* p) { asm volatile("" : : "g"(p) : "memory"); }

class Rounds {
public:
    // One measurement in ms; false when the task failed (it has said why on stderr).
    using Measure = std::function<bool(double* ms)>;

    // `work` is timed here. Without `undo` it is run as many times per round as a sample of at
    // least minSampleMs needs (found in the warm-up), and the time per run is recorded; with
    // `undo`, once per round, followed by undo (untimed), which puts back what work changed so
    // that every round measures the same step. work returns false when it failed.
    void AddTimed(std::string name, std::function<bool()> work, std::function<void()> undo = {}) {
        Task t;
        t.name = std::move(name);
        t.work = std::move(work);
        t.undo = std::move(undo);
        tasks_.push_back(std::move(t));
    }

    // A task that times itself, as one that starts another process must.
    void AddMeasured(std::string name, Measure measure) {
        Task t;
        t.name = std::move(name);
        t.measure = std::move(measure);
        tasks_.push_back(std::move(t));
    }

    // A figure other than time that a task read in this round (its CPU time, its memory).
    void Record(const std::string& name, double value) { Series(name).push_back(value); }

    void set_min_sample_ms(double ms) { minSampleMs_ = ms; }

    // One uncounted warm-up round, then `rounds` counted ones. False on the first failure.
    bool Run(int rounds) {
        for (Task& t : tasks_) {
            double ms = 0;
            if (!RunOnce(t, 1, &ms)) return Failed(t);
            if (!t.measure && !t.undo && minSampleMs_ > 0) {
                const double perRun = std::max(ms, 1e-6);
                t.runs = static_cast<int>(std::clamp(std::ceil(minSampleMs_ / perRun), 1.0, 1e6));
            }
        }
        records_.clear();  // the warm-up's own
        const size_t n = tasks_.size();
        for (int r = 0; r < rounds; ++r) {
            for (size_t k = 0; k < n; ++k) {
                Task& t = tasks_[(k + static_cast<size_t>(r)) % n];
                double ms = 0;
                if (!RunOnce(t, t.runs, &ms)) return Failed(t);
                Series(t.name).push_back(ms);
            }
        }
        rounds_ = rounds;
        return true;
    }

    // name: a task's or a recorded figure's.
    Spread Of(const std::string& name) const {
        const auto it = records_.find(name);
        return it == records_.end() ? Spread{} : SpreadOf(it->second);
    }

    // figure / baseline within each round, over the rounds.
    Spread Ratio(const std::string& figure, const std::string& baseline) const {
        const auto f = records_.find(figure), b = records_.find(baseline);
        if (f == records_.end() || b == records_.end()) return {};
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(f->second.size(), b->second.size()); ++i) {
            if (b->second[i] > 0) ratios.push_back(f->second[i] / b->second[i]);
        }
        return SpreadOf(ratios);
    }

    // The times of every task, min/median/max in ms.
    void PrintTimes(const char* title) const {
        std::printf("%s: %d interleaved rounds, ms per run\n", title, rounds_);
        std::printf("  %-48s %10s %10s %10s\n", "", "min", "median", "max");
        for (const Task& t : tasks_) PrintSpread(t.name, "ms");
    }

    void PrintSpread(const std::string& name, const char* unit) const {
        const Spread s = Of(name);
        if (s.count == 0) return;
        std::printf("  %-48s %10.4g %10.4g %10.4g %s\n", name.c_str(), s.min, s.median, s.max,
                    unit);
    }

    // One line: the per-round ratio's median with its spread, and the target where there is one.
    void PrintRatio(const std::string& figure, const std::string& baseline,
                    double target = 0) const {
        const Spread r = Ratio(figure, baseline);
        if (r.count == 0) return;
        std::printf("  %s / %s: %.3fx (min %.3f, max %.3f)", figure.c_str(), baseline.c_str(),
                    r.median, r.min, r.max);
        if (target > 0) std::printf("  target at most %gx", target);
        std::printf("\n");
    }

private:
    struct Task {
        std::string name;
        std::function<bool()> work;
        std::function<void()> undo;
        Measure measure;
        int runs = 1;
    };

    static bool RunOnce(Task& t, int runs, double* ms) {
        if (t.measure) return t.measure(ms);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < runs; ++i) {
            if (!t.work()) return false;
        }
        const auto end = std::chrono::steady_clock::now();
        *ms = std::chrono::duration<double, std::milli>(end - start).count() / runs;
        if (t.undo) t.undo();
        return true;
    }

    static bool Failed(const Task& t) {
        std::fprintf(stderr, "%s failed\n", t.name.c_str());
        return false;
    }

    std::vector<double>& Series(const std::string& name) { return records_[name]; }

    std::vector<Task> tasks_;
    std::map<std::string, std::vector<double>> records_;
    double minSampleMs_ = 0;
    int rounds_ = 0;
};
