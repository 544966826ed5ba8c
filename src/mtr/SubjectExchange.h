#pragma once
// Export of a subject to a .mtr file and import of one into the data folder.

#include "bank/FileWrites.h"
#include "mtr/MtrFile.h"

#include <filesystem>
#include <string>

namespace vexamo {

class Catalogue;

// Writes subject `subject` of the catalogue to `target` through an atomic replace: 1 written,
// -2 on any failure (a missing subject file, a write that fails), the old target then left as
// it was. The overwrite question is the caller's.
int ExportSubject(const Catalogue& catalogue, int subject, const std::filesystem::path& target,
                  FileWrites& files = DiskFiles());

struct ImportOptions {
    // The name to import under; empty: the name the file holds. The file is never written.
    std::string name;
    // A subject to replace by the imported one (-1: none). It must bear the imported name.
    int replace = -1;
};

struct ImportOutcome {
    // 0 imported as a new subject (the last of the catalogue), -1 failed, k >= 1: a subject of
    // that name exists at catalogue position k - 1 (nothing was written).
    int result = -1;
    std::string why; // for -1: one Spanish line (UTF-8) saying why
};

// Imports an already checked set of questions as a new subject named `record.Name()`, or in
// place of `options.replace`. The subject's files are written in a folder of a temporary
// name, flushed and renamed into place; only then is the catalogue record appended (or, when
// replacing, the catalogue rewritten once with the old subject removed and the new one last,
// after which the old folder is removed). Any failure leaves the data folder as it was. The
// catalogue's lock is held from the look-up of the name to the end.
ImportOutcome ImportSubject(Catalogue& catalogue, const SubjectRecord& record,
                            const QuestionSet& questions, const ImportOptions& options = {},
                            FileWrites& files = DiskFiles());

// ReadMtr, then ImportSubject under the file's name (or options.name).
ImportOutcome ImportSubjectFile(Catalogue& catalogue, const std::filesystem::path& mtr,
                                const ImportOptions& options = {}, FileWrites& files = DiskFiles());

} // namespace vexamo
