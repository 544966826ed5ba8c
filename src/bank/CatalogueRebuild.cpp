// Rebuilding a damaged catalogue from the subject folders of the data folder.
#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectName.h"
#include "platform/Cp1252.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vexamo {
namespace fs = std::filesystem;

namespace {

// The index still describes the question file: its count matches its entries, and their
// offsets rise strictly inside the file. Anything else is rebuilt.
bool IndexFits(const SubjectPaths& paths) {
    const std::optional<std::string> index = ReadWholeFile(paths.indexFile);
    std::error_code ec;
    const auto questionBytes = fs::file_size(paths.questionFile, ec);
    if (!index || ec || index->size() < 4)
        return false;
    const std::uint32_t count = GetLE32(index->data());
    if (index->size() != 4 + 4 * static_cast<std::uint64_t>(count))
        return false;
    if (count == 0)
        return questionBytes == 0;
    std::int64_t previous = -1;
    for (std::uint32_t n = 0; n < count; ++n) {
        const std::int64_t offset = GetLE32(index->data() + 4 + 4 * n) & kOffsetMask;
        if (!IndexOffsetFits(offset, previous, static_cast<std::int64_t>(questionBytes)))
            return false;
        previous = offset;
    }
    return true;
}

// Case aside first, as a reader looks the names up.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::string la = LowerCp1252(a);
    const std::string lb = LowerCp1252(b);
    return la != lb ? la < lb : a < b;
}

// Copies the damaged file to the first free name among "Vexamodat.bin.dañado",
// "Vexamodat.bin.dañado-2", ...; never over an earlier copy. Empty path on failure.
fs::path KeepDamagedCopy(const fs::path& file) {
    const std::optional<std::string> bytes = ReadWholeFile(file);
    if (!bytes)
        return {};
    for (int i = 1; i < 1000; ++i) {
        fs::path copy = file;
        copy += i == 1 ? std::string(".dañado") : ".dañado-" + std::to_string(i);
        RawFile out(copy, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (!out.ok()) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (out.WriteAt(0, bytes->data(), bytes->size()) && ::fsync(out.fd()) == 0)
            return copy;
        std::error_code ec;
        fs::remove(copy, ec);
        return {};
    }
    return {};
}

} // namespace

bool Catalogue::RebuildFromFolders(CatalogueRebuild& report) {
    report = {};
    FileLock lock(FilePath(), FileLock::Kind::Exclusive);
    // Another copy of the program may have rebuilt it while this one was asking.
    if (ReadFile()) {
        report.wasSound = true;
        return true;
    }

    // The damaged file is kept before anything else changes: without its copy, nothing may.
    std::error_code existsError;
    if (fs::exists(FilePath(), existsError)) {
        report.damagedCopy = KeepDamagedCopy(FilePath());
        if (report.damagedCopy.empty()) {
            error_ = "\nNo se puede guardar una copia del catálogo dañado junto a \"" +
                     FilePath().string() + "\".";
            return false;
        }
    }

    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dataFolder_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!it->is_directory(entryError))
            continue;
        const std::string folder = it->path().filename().string();
        bool lossless = true;
        const std::string name = Utf8ToCp1252(folder, &lossless);
        // A listing never yields ".", ".." or a name holding '/'; what is left to refuse is a
        // name the catalogue cannot hold. Such a folder is named in the report if it is a
        // subject's, so that the user learns which subjects did not come back.
        if (!lossless || !StoredSubjectNameProblem(name).empty()) {
            if (fs::is_regular_file(it->path() / (folder + kQuestionFileExtension), entryError))
                (lossless ? report.overlongNames : report.unencodableNames).push_back(folder);
            continue;
        }
        if (fs::is_regular_file(QuestionFileIn(it->path(), name), entryError))
            names.push_back(name);
    }
    if (ec) {
        // Nothing else has changed yet: the copy would only pile up on every attempt.
        if (!report.damagedCopy.empty()) {
            std::error_code removeError;
            fs::remove(report.damagedCopy, removeError);
            report.damagedCopy.clear();
        }
        error_ = "\nNo se puede leer la carpeta de datos \"" + dataFolder_.string() + "\".";
        return false;
    }
    std::sort(report.unencodableNames.begin(), report.unencodableNames.end());
    std::sort(report.overlongNames.begin(), report.overlongNames.end());
    std::sort(names.begin(), names.end(), NameBefore);
    if (names.size() > static_cast<std::size_t>(kMaxSubjects)) {
        report.leftOut.assign(names.begin() + kMaxSubjects, names.end());
        names.resize(kMaxSubjects);
    }

    ExamTypeRecord exam = ExamTypeRecord::Make(kDefaultExamTypeName);
    std::vector<SubjectRecord> subs;
    for (const std::string& name : names) {
        const SubjectPaths paths = SubjectPathsIn(dataFolder_, name);
        if (!IndexFits(paths)) {
            if (!RebuildIndexFile(paths)) {
                error_ = "\nNo se puede reconstruir el índice de la materia \"" +
                         Cp1252ToUtf8(name) + "\".";
                return false;
            }
            report.repairedIndexes.push_back(name);
        }
        exam.SetIncluded(static_cast<int>(subs.size()), true);
        subs.push_back(SubjectRecord::Make(name, IndexCount(paths)));
        report.subjects.push_back(name);
    }

    return WriteWhole(NewHeader(static_cast<int>(subs.size())), {exam}, subs) && ReadFile();
}

} // namespace vexamo
