// Benchmarks that run beside a yardstick in the same process and print how far apart they are.
// Each pair names one of our benchmarks and its yardstick (both with their arguments, as
// "Name/14"); after the runs a table gives, per pair, the minimum and the median time of each
// over the repetitions and the ratios of the minima and of the medians. The minimum is the
// figure to read on a shared machine: noise only ever adds time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchratio {

struct Pair {
    const char* ours;
    const char* yardstick;
    const char* what;
};

class Reporter : public benchmark::ConsoleReporter {
public:
    explicit Reporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the console shows the minimum-free aggregates only; the table below
        // gives the minima.
        std::vector<Run> shown;
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times_[Key(run)].push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
            if (run.repetitions <= 1 || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"))
                shown.push_back(run);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-46s %-12s %-12s %-12s %-12s %-8s %-8s\n", "ours vs yardstick", "ours min", "ours med",
                    "yard min", "yard med", "min/min", "med/med");
        for (const Pair& pair : pairs_) {
            const auto ours = times_.find(pair.ours);
            const auto yard = times_.find(pair.yardstick);
            if (ours == times_.end() || yard == times_.end())
                continue;
            const double om = Min(ours->second), od = Median(ours->second);
            const double ym = Min(yard->second), yd = Median(yard->second);
            std::printf("%-46s %-12s %-12s %-12s %-12s %-8.2f %-8.2f\n", pair.what, Time(om).c_str(), Time(od).c_str(),
                        Time(ym).c_str(), Time(yd).c_str(), om / ym, od / yd);
        }
        std::fflush(stdout);
    }

private:
    static std::string Key(const Run& run)
    {
        std::string key = run.run_name.function_name;
        if (!run.run_name.args.empty())
            key += "/" + run.run_name.args;
        return key;
    }
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
    static std::string Time(double seconds)
    {
        char text[32];
        if (seconds < 1e-6)
            std::snprintf(text, sizeof text, "%.1f ns", seconds * 1e9);
        else if (seconds < 1e-3)
            std::snprintf(text, sizeof text, "%.2f us", seconds * 1e6);
        else
            std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
        return text;
    }

    std::vector<Pair> pairs_;
    std::map<std::string, std::vector<double>> times_;
};

// The main of a benchmark program with pairs.
inline int Main(int argc, char** argv, std::vector<Pair> pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace benchratio
