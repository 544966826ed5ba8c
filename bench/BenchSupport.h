#pragma once
// Pieces the benchmarks share: a reporter that keeps each run's figures for the summary lines
// printed beside their anchors, a scratch folder that is removed at the end, and the plain
// (decrypted) layout of a users file to encrypt and write.

#include "platform/LittleEndian.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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
            if (r.error_occurred || r.run_type != Run::RT_Iteration || r.iterations == 0)
                continue;
            std::string key = r.run_name.function_name;
            if (!r.run_name.args.empty())
                key += "/" + r.run_name.args;
            Figures& f = figures_[key];
            f.seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            for (const auto& [name, counter] : r.counters)
                f.counters[name] = counter.value;
        }
    }
    // 0 for a benchmark that did not run (filtered out, or failed).
    double Seconds(const std::string& key) const {
        const auto it = figures_.find(key);
        return it == figures_.end() ? 0.0 : it->second.seconds;
    }
    double Counter(const std::string& key, const std::string& counter) const {
        const auto it = figures_.find(key);
        if (it == figures_.end())
            return 0.0;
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
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// The plain layout of a users file with the administrator "admin" and the users `names`, each
// with password "pass" and `results` entries, in areas grown 16 bytes at a time as recording
// them would have grown them. Entry k is 20 + k % 30 presented, 10 + k % 10 right, k % 7 wrong.
inline std::string PlainUsersFile(const std::vector<std::string>& names, int results) {
    const auto put = [](std::string& s, std::size_t at, std::size_t v) {
        PutLE32(s.data() + at, static_cast<std::uint32_t>(v));
    };
    std::size_t area = 16;
    while (3 * static_cast<std::size_t>(results) > area)
        area += 16;
    const std::size_t users = names.size();
    std::string plain(32 + 8 * users, '\0');
    put(plain, 0, users);
    put(plain, 4, 5);
    plain.replace(8, 5, "admin");
    std::size_t offset = plain.size();
    for (std::size_t u = 0; u < users; ++u) {
        put(plain, 32 + 8 * u, offset);
        put(plain, 36 + 8 * u, area);
        offset += 64 + area;
    }
    for (const std::string& name : names) {
        std::string record(64 + area, '\xFF');
        std::fill(record.begin(), record.begin() + 64, '\0');
        put(record, 0, name.size());
        record.replace(4, name.size(), name);
        put(record, 32, 4);
        record.replace(36, 4, "pass");
        for (std::size_t k = 0; k < static_cast<std::size_t>(results); ++k) {
            record[64 + 3 * k] = static_cast<char>(20 + k % 30);
            record[65 + 3 * k] = static_cast<char>(10 + k % 10);
            record[66 + 3 * k] = static_cast<char>(k % 7);
        }
        plain += record;
    }
    return plain;
}

} // namespace vexamo::bench
