#pragma once
// Pieces the benchmarks share: a reporter that keeps each run's figures for the summary lines
// printed beside their anchors, and a scratch folder that is removed at the end.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace vexamo::bench {

// Prints as the console reporter does and keeps, for every benchmark run, its time per
// iteration and its counters under "function/arguments" ("BM_RecordResult/50"; the function
// alone when it takes none).
class FigureCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0) continue;
            std::string key = r.run_name.function_name;
            if (!r.run_name.args.empty()) key += "/" + r.run_name.args;
            Figures& f = figures_[key];
            f.seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            for (const auto& [name, counter] : r.counters) f.counters[name] = counter.value;
        }
    }
    // 0 for a benchmark that did not run (filtered out, or failed).
    double Seconds(const std::string& key) const {
        const auto it = figures_.find(key);
        return it == figures_.end() ? 0.0 : it->second.seconds;
    }
    double Counter(const std::string& key, const std::string& counter) const {
        const auto it = figures_.find(key);
        if (it == figures_.end()) return 0.0;
        const auto c = it->second.counters.find(counter);
        return c == it->second.counters.end() ? 0.0 : c->second;
    }

private:
    struct Figures {
        double seconds = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figures> figures_;
};

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace vexamo::bench
