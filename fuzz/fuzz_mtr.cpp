// The .mtr reader on arbitrary bytes, going on to the import into a scratch data folder and,
// for a file named after the fixed subject "Fija", the merge into it.
// - A file the reader accepts passes every check, recomputed here independently.
// - A refused file leaves the data folder byte for byte.
// - After an import the catalogue loads and every question of the new subject reads.
// - A merge keeps the fixed subject's old bytes and asked flags, and the counts agree.
//
// Input: one mode byte, then the file. Mode bit 0: the length word is set to the file's size;
// bit 1: L1, the index count and L2 are made to agree with M and the size as well, so that the
// deeper checks, the import and the merge are reached often.

#include "ScratchFolder.h"
#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "mtr/MtrFile.h"
#include "mtr/SubjectExchange.h"
#include "mtr/SubjectMerge.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {
namespace fs = std::filesystem;

const fs::path& Root() {
    return vexamo::fuzz::ScratchFolder("vexamo-fuzz-mtr");
}
fs::path DataFolder() {
    return Root() / "datos";
}

const std::string kFirst = "Uno?\r\na\r\nb\r\nc\r\nd\r\n=A\r\n\r\n";
const std::string kFixed = kFirst + "Dos?\r\na\r\nb\r\nc\r\nd\r\ne\r\n=e\r\n\r\n";
const std::uint32_t kSecondEntry = static_cast<std::uint32_t>(kFirst.size()) | vexamo::kAskedFlag;

using Snapshot = std::map<std::string, std::string>;

// The lock file the catalogue's operations leave beside it: not data. Only that exact name,
// so that a subject that happens to end in ".lock" is still seen.
bool IsLockFile(const std::string& rel) {
    return rel == "Vexamodat.bin.lock";
}

Snapshot Take(const fs::path& root) {
    Snapshot files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (IsLockFile(rel))
            continue;
        files[rel] = e.is_directory() ? std::string("<folder>") : *vexamo::ReadWholeFile(e.path());
    }
    return files;
}

// The data folder every input starts from: one exam type, the subject "Fija" with two
// questions, the second flagged as asked.
const Snapshot& Base() {
    static const Snapshot base = [] {
        fs::create_directories(DataFolder());
        vexamo::Catalogue catalogue(DataFolder());
        if (!catalogue.LoadOrCreate() || !catalogue.AddSubject("Fija", 0))
            std::abort();
        std::string index(12, '\0');
        vexamo::PutLE32(index.data(), 2);
        vexamo::PutLE32(index.data() + 8, kSecondEntry);
        std::ofstream(catalogue.IndexFile(0), std::ios::binary) << index;
        std::ofstream(catalogue.QuestionFile(0), std::ios::binary) << kFixed;
        if (!catalogue.SetQuestionCount(0, 2))
            std::abort();
        return Take(DataFolder());
    }();
    return base;
}

void Reset() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(DataFolder(), ec))
        if (!IsLockFile(e.path().filename().string()))
            fs::remove_all(e.path(), ec);
    for (const auto& [rel, bytes] : Base()) {
        if (bytes == "<folder>") {
            fs::create_directories(DataFolder() / rel);
        } else {
            std::ofstream(DataFolder() / rel, std::ios::binary | std::ios::trunc) << bytes;
        }
    }
    fs::permissions(DataFolder() / vexamo::kCatalogueFileName, vexamo::kHiddenFileMode);
}

std::uint32_t Word(const std::string& s, std::uint64_t at) {
    return vexamo::GetLE32(s.data() + at);
}

// Every check an accepted file must pass, recomputed on the raw bytes.
void MustBeWellFormed(const std::string& f, const vexamo::MtrContents& contents) {
    const std::uint64_t size = f.size();
    if (size < 112 || Word(f, 0) != size)
        std::abort();
    const std::uint64_t m = Word(f, 68);
    const std::uint64_t l1 = Word(f, 100);
    if (l1 != 4 + 4 * m || Word(f, 104) != m)
        std::abort();
    const std::uint64_t l2 = Word(f, 104 + l1);
    if (l2 != size - 108 - l1)
        std::abort();
    std::uint64_t previous = 0;
    for (std::uint64_t j = 0; j < m; ++j) {
        const std::uint64_t offset = Word(f, 108 + 4 * j) & vexamo::kOffsetMask;
        if ((j > 0 && offset <= previous) || offset >= l2)
            std::abort();
        previous = offset;
    }
    const std::string section = f.substr(112 + 4 * m);
    if (contents.questions.bytes != section || contents.questions.Count() != m)
        std::abort();
    // Lines: CR LF ended, at most 1023 characters, no bare LF.
    std::size_t start = 0;
    for (std::size_t i = 0; i < section.size(); ++i) {
        if (section[i] == '\n' && (i == 0 || section[i - 1] != '\r'))
            std::abort();
        if (section[i] == '\r') {
            if (i + 1 >= section.size() || section[i + 1] != '\n' || i - start > 1023)
                std::abort();
            start = i + 2;
        }
    }
    if (start != section.size())
        std::abort();
    const std::string name = contents.Name();
    if (name.empty() || name.size() > 62 || name == "." || name == ".." ||
        name.find('/') != std::string::npos)
        std::abort();
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    Base();
    Reset();
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((data[0] & 2) && file.size() >= 112) {
        const std::uint64_t m = Word(file, 68) % 64;
        vexamo::PutLE32(file.data() + 68, static_cast<std::uint32_t>(m));
        if (file.size() >= 112 + 4 * m) {
            vexamo::PutLE32(file.data() + 100, static_cast<std::uint32_t>(4 + 4 * m));
            vexamo::PutLE32(file.data() + 104, static_cast<std::uint32_t>(m));
            vexamo::PutLE32(file.data() + 108 + 4 * m,
                            static_cast<std::uint32_t>(file.size() - 112 - 4 * m));
        }
    }
    if ((data[0] & 1) && file.size() >= 4)
        vexamo::PutLE32(file.data(), static_cast<std::uint32_t>(file.size()));

    vexamo::MtrContents contents;
    std::string why;
    const bool accepted = vexamo::ParseMtr(file, contents, why);
    if (accepted)
        MustBeWellFormed(file, contents);
    else if (why.empty() || why.find('\n') != std::string::npos)
        std::abort();

    const fs::path mtr = Root() / "entrada.mtr";
    std::ofstream(mtr, std::ios::binary | std::ios::trunc) << file;
    vexamo::Catalogue catalogue(DataFolder());
    if (!catalogue.LoadCatalogue())
        std::abort();
    const vexamo::ImportOutcome outcome = vexamo::ImportSubjectFile(catalogue, mtr);
    if (outcome.result != -1 && !accepted)
        std::abort(); // the import went past a refusal
    if (outcome.result == -1 || outcome.result > 0) {
        if (Take(DataFolder()) != Base())
            std::abort(); // something was written
    }
    if (outcome.result == 0) {
        vexamo::Catalogue again(DataFolder());
        if (!again.LoadCatalogue() || again.SubjectCount() != 2)
            std::abort();
        const vexamo::SubjectPaths paths = vexamo::PathsOf(again, 1);
        if (vexamo::IndexCount(paths) != again.subjects[1].QuestionCount() ||
            again.subjects[1].QuestionCount() != contents.questions.Count())
            std::abort();
        for (std::uint32_t n = 0; n < contents.questions.Count(); ++n)
            if (!vexamo::ReadQuestion(paths, n))
                std::abort();
    }
    if (outcome.result == 1) {
        vexamo::SubjectMerge merge(catalogue, 0);
        if (!merge.StartFile(mtr) || !merge.Run())
            std::abort();
        vexamo::Catalogue again(DataFolder());
        if (!again.LoadCatalogue())
            std::abort();
        const vexamo::SubjectPaths paths = vexamo::PathsOf(again, 0);
        const std::string questions = *vexamo::ReadWholeFile(paths.questionFile);
        const std::string index = *vexamo::ReadWholeFile(paths.indexFile);
        const std::uint32_t count = 2 + merge.Added();
        if (again.subjects[0].QuestionCount() != count || Word(index, 0) != count ||
            index.size() != 4 + 4 * std::size_t{count})
            std::abort();
        if (questions.compare(0, kFixed.size(), kFixed) != 0)
            std::abort();
        if (Word(index, 4) != 0 || Word(index, 8) != kSecondEntry)
            std::abort();
        for (std::uint32_t n = 0; n < count; ++n) {
            if (n >= 2 && vexamo::IsAsked(paths, n))
                std::abort();
            if (!vexamo::ReadQuestion(paths, n))
                std::abort();
        }
    }
    return 0;
}
