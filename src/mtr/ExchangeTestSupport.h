#pragma once
// Fixtures shared by the exchange tests: question records, a data folder with subjects, a
// byte-for-byte snapshot of a folder, and a files seam that fails its k-th change.

#include "TempDir.h"
#include "bank/Catalogue.h"
#include "bank/FileWrites.h"
#include "platform/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo::testing {

// A question record as the editor writes it.
inline std::string Rec(std::string_view question, std::initializer_list<std::string_view> answers,
                       char letter = 'A') {
    std::string r(question);
    r += "\r\n";
    for (auto a : answers) {
        r += a;
        r += "\r\n";
    }
    r += '=';
    r += letter;
    r += "\r\n\r\n";
    return r;
}

inline std::string Rec4(std::string_view question, char letter = 'A') {
    return Rec(question, {"uno", "dos", "tres", "cuatro"}, letter);
}

// An index for records laid back to back, with the given entries' asked flags set.
inline std::string IndexFor(const std::vector<std::string>& records,
                            const std::vector<bool>& asked = {}) {
    std::string index;
    PutLE32(index, 0, static_cast<std::uint32_t>(records.size()));
    std::uint32_t at = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const bool flag = i < asked.size() && asked[i];
        PutLE32(index, 4 + 4 * i, at | (flag ? 0x80000000u : 0u));
        at += static_cast<std::uint32_t>(records[i].size());
    }
    return index;
}

inline std::string Join(const std::vector<std::string>& records) {
    std::string all;
    for (const auto& r : records)
        all += r;
    return all;
}

// A data folder with a catalogue of one exam type and the subjects given.
class DataFolderFixture {
  public:
    DataFolderFixture() : catalogue(dir.Path()) {
        if (!catalogue.LoadOrCreate())
            throw std::runtime_error("catalogue");
    }

    // Adds a subject holding `records` (asked flags as given) and returns its number.
    int AddSubject(const std::string& name, const std::vector<std::string>& records,
                   const std::vector<bool>& asked = {}) {
        if (!catalogue.AddSubject(name, 0))
            throw std::runtime_error("AddSubject");
        const int s = catalogue.FindSubject(name);
        WriteBytes(catalogue.IndexFile(s), IndexFor(records, asked));
        WriteBytes(catalogue.QuestionFile(s), Join(records));
        catalogue.SetQuestionCount(s, static_cast<std::uint32_t>(records.size()));
        catalogue.LoadCatalogue();
        return s;
    }

    TempDir dir;
    Catalogue catalogue;
};

// Every file under `root` (relative path -> bytes), folders as entries of their own.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        if (rel == "Vexamodat.bin.lock")
            continue; // the catalogue's lock file: not data
        files[rel] = e.is_directory() ? std::string("<folder>") : ReadBytes(e.path());
    }
    return files;
}

// Fails its k-th change (counted from 1); a failing write writes half its bytes first, as a
// full disk would. k = 0 never fails. Counts every change it is asked for.
class FailingFiles : public FileWrites {
  public:
    explicit FailingFiles(int failAt) : failAt_(failAt) {}

    bool WriteAt(const RawFile& file, std::int64_t offset, const void* data,
                 std::size_t size) override {
        if (Fails()) {
            FileWrites::WriteAt(file, offset, data, size / 2);
            return false;
        }
        return FileWrites::WriteAt(file, offset, data, size);
    }
    bool Truncate(const RawFile& file, std::int64_t size) override {
        return !Fails() && FileWrites::Truncate(file, size);
    }
    bool Sync(const RawFile& file) override { return !Fails() && FileWrites::Sync(file); }
    bool Rename(const std::filesystem::path& from, const std::filesystem::path& to,
                bool noReplace) override {
        return !Fails() && FileWrites::Rename(from, to, noReplace);
    }
    bool CatalogueChange(const std::function<bool()>& change) override {
        return !Fails() && change();
    }

    int Count() const { return count_; }
    bool Failed() const { return failAt_ > 0 && count_ >= failAt_; }

  private:
    bool Fails() { return ++count_ == failAt_; }
    int failAt_;
    int count_ = 0;
};

} // namespace vexamo::testing
