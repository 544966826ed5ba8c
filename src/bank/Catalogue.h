#pragma once
// The catalogue file "Vexamodat.bin": exam types and subjects of the question bank.
//
// Layout (little-endian): a 64-byte header, the 224-byte exam type records, then the 96-byte
// subject records. Records are kept as their raw bytes so that every byte we do not
// interpret survives a rewrite exactly; accessors read and write the fields at their offsets.

#include "platform/FileLock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

inline constexpr int kCatalogueHeaderSize = 64;
inline constexpr int kExamTypeRecordSize = 224;
inline constexpr int kSubjectRecordSize = 96;
inline constexpr int kMaxSubjects = 128;
inline constexpr int kMaxNameLength = 62;
inline constexpr const char* kCatalogueFileName = "Vexamodat.bin";
inline constexpr const char* kIndexFileName = "Off_Materia.bin";
// Name of the exam type a new catalogue starts with.
inline constexpr const char* kDefaultExamTypeName = "Examen general";
// ErrorString() of a subject that cannot be added or renamed because one of that name exists
// (in the catalogue, or as a folder the file system will not create again).
inline constexpr const char* kSubjectExistsError = "\nEsa materia ya existe!";

class ExamTypeRecord {
  public:
    std::array<std::uint8_t, kExamTypeRecordSize> bytes{};

    static ExamTypeRecord Make(std::string_view name); // empty: nothing included, counts 0
    std::string Name() const;                          // Windows-1252
    void SetName(std::string_view name);               // nameLength + zero-filled name
    bool IsIncluded(int subject) const;
    void SetIncluded(int subject, bool included);
    std::uint8_t QuestionsFor(int subject) const;
    void SetQuestionsFor(int subject, std::uint8_t count);
    // Removes subject k: higher bits and count bytes move down one place.
    void RemoveSubject(int k);
};

class SubjectRecord {
  public:
    std::array<std::uint8_t, kSubjectRecordSize> bytes{};

    static SubjectRecord Make(std::string_view name, std::uint32_t questionCount = 0);
    std::string Name() const; // Windows-1252
    void SetName(std::string_view name);
    std::uint32_t QuestionCount() const;
    void SetQuestionCount(std::uint32_t count);
    std::string IndexName() const;
    void ResetIndexName(); // zero-fills the field and stores "Off_Materia.bin" again
};

// What RebuildFromFolders did.
struct CatalogueRebuild {
    bool wasSound = false;                    // another process had mended the file meanwhile
    std::filesystem::path damagedCopy;        // where the damaged file was kept; empty if none
    std::vector<std::string> subjects;        // the subjects found, in their new order
    std::vector<std::string> repairedIndexes; // subjects whose index had to be rebuilt
    std::vector<std::string> leftOut;         // folders past the 128th subject
    // Subject folders (a folder holding "<name>.txt") whose names the catalogue cannot hold,
    // as they are on disk (UTF-8): with characters outside Windows-1252, or too long.
    std::vector<std::string> unencodableNames;
    std::vector<std::string> overlongNames;
};

// The in-memory copy of the catalogue and every operation that reads or writes the file.
// Names are Windows-1252 bytes; a subject's folder and question file carry its name in UTF-8.
//
// Several processes may share the data folder. Every change runs under the catalogue's lock
// (FileLock, "Vexamodat.bin.lock"), starts from the file as it is then, not from the copy in
// memory, and leaves the copy following the file. Subject and exam type numbers are those of
// the copy in memory: a subject is found again in the file by its name, an exam type by its
// name at or near its number, so a change another process made meanwhile is neither lost nor
// mistaken for the target; a target that is gone fails the operation.
class Catalogue {
  public:
    explicit Catalogue(std::filesystem::path dataFolder);

    const std::filesystem::path& DataFolder() const { return dataFolder_; }
    std::filesystem::path FilePath() const;
    std::filesystem::path SubjectFolder(int subject) const;
    std::filesystem::path QuestionFile(int subject) const;
    std::filesystem::path IndexFile(int subject) const;

    // Reads the file. False, with ErrorString() set and the copy left empty, when the file is
    // missing or damaged: a layout other than the fixed one, counts out of range (no exam
    // type, more than 128 subjects), records past the end of the file, or a subject name that
    // cannot name a folder (StoredSubjectNameProblem, bank/SubjectName.h).
    bool LoadCatalogue();
    // The catalogue's exclusive lock, held by every change of the catalogue and by every writer
    // of a subject's files around the whole of its write. Re-entrant in this thread (FileLock),
    // so a writer holding it may call the operations below, which take it too.
    FileLock WriteLock() const;
    // Loads; when the file does not exist (a first start), writes a new catalogue with one
    // exam type (kDefaultExamTypeName) and no subjects, and loads that. A file that exists is
    // never replaced here: a damaged one (Damaged()) or one that cannot be opened fails.
    bool LoadOrCreate();
    // The last load found a file that exists but does not hold a valid catalogue.
    bool Damaged() const { return damaged_; }
    // Rebuilds a damaged (or missing) catalogue from the data folder: every folder holding a
    // question file named after it becomes a subject again (its index rebuilt when it does not
    // match the question file, its count taken from the index), sorted by name, all included
    // with 0 questions in one exam type (kDefaultExamTypeName). The damaged file is first
    // copied to "Vexamodat.bin.dañado" ("…dañado-2", "-3"… when that exists). If another
    // process has mended the catalogue meanwhile, it is only loaded. False, with
    // ErrorString(), when the new catalogue cannot be written; the damaged file then stays.
    bool RebuildFromFolders(CatalogueRebuild& report);
    // Why the last operation failed: a Spanish message in UTF-8, beginning with a line feed.
    const std::string& ErrorString() const { return error_; }

    int ExamTypeCount() const { return static_cast<int>(examTypes.size()); }
    int SubjectCount() const { return static_cast<int>(subjects.size()); }
    // Index of the subject with exactly this name, or -1.
    int FindSubject(std::string_view name) const;

    // -1 excludes; 0..9998 includes with that count (capped at 255); 9999 or more does nothing
    // and returns true. False, changing nothing, for a subject or exam type that does not
    // exist or when the record cannot be written where the header says.
    bool SetSubjectInExam(int value, int subject, int examType);
    bool AddExamType(std::string_view name);
    bool DeleteExamType(int examType);
    // Names follow bank/SubjectName.h; a refused one fails with its reason in ErrorString().
    // False, changing nothing, when the name is refused, the subject exists (its folder
    // cannot be created) or 128 subjects already exist. The new subject's count byte is set
    // to 0 in `selectedExamType` (its inclusion bit is not set).
    bool AddSubject(std::string_view name, int selectedExamType);
    // False, changing nothing, when the new name is refused or already names a subject. The
    // unchanged name is written back as it was.
    bool RenameSubject(int subject, std::string_view newName);
    // Writes questionCount in place, located through the file's own header. Does nothing when
    // the in-memory count already equals `count`. The caller reloads.
    bool SetQuestionCount(int subject, std::uint32_t count);
    // The same write without the comparison (the question editor's form).
    bool WriteQuestionCount(int subject, std::uint32_t count);
    bool DeleteSubject(int subject);
    // Appends a complete record at the end of the file; the caller reloads.
    bool AppendSubjectRecord(const SubjectRecord& record);
    // Removes subject `subject` (from every exam type too, as DeleteSubject does) and appends
    // `record` as the last subject, in one whole-file rewrite. The subject's folder is left
    // alone: the caller has already put the new subject's files in place. Reloads.
    bool ReplaceSubject(int subject, const SubjectRecord& record);

    std::array<std::uint8_t, kCatalogueHeaderSize> header{};
    std::vector<ExamTypeRecord> examTypes;
    std::vector<SubjectRecord> subjects;
    std::vector<std::string> subjectNames;

  private:
    // The header of a new catalogue with one exam type and `subjectCount` subjects; reserved
    // bytes zero.
    static std::array<std::uint8_t, kCatalogueHeaderSize> NewHeader(int subjectCount);
    // LoadCatalogue without the lock, for the operations that already hold it.
    bool ReadFile();
    // Runs `change` on a copy read afresh from the file under the exclusive lock, then adopts
    // that copy (and its error) whether or not the change succeeded.
    bool Modify(const std::function<bool(Catalogue& fresh)>& change);
    // The number in `fresh` of this copy's subject `subject` (by name), or -1 with the error set.
    int SubjectIn(Catalogue& fresh, int subject) const;
    // The number in `fresh` of this copy's exam type `examType`: the same number when the name
    // there agrees, else the first exam type of that name; -1 with the error set.
    int ExamTypeIn(Catalogue& fresh, int examType) const;

    // The operations on a copy that is known to follow the file (inside Modify).
    bool DoSetSubjectInExam(int value, int subject, int examType);
    bool DoAddExamType(std::string_view name);
    bool DoDeleteExamType(int examType);
    bool DoAddSubject(std::string_view name, int selectedExamType);
    bool DoRenameSubject(int subject, std::string_view newName);
    bool DoDeleteSubject(int subject);
    bool DoAppendSubjectRecord(const SubjectRecord& record);
    bool DoReplaceSubject(int subject, const SubjectRecord& record);
    // Every subject record but `subject`'s, as they stand once it is gone.
    std::vector<SubjectRecord> RecordsWithout(int subject) const;
    bool DoWriteQuestionCount(int subject, std::uint32_t count);

    // False, with ErrorString() set, when nothing is loaded or there is no such subject.
    bool RequireLoaded();
    bool RequireSubject(int subject);
    // File offset of record `index` of the block whose offset is at header byte
    // `offsetField` (its record size follows it).
    std::int64_t RecordAt(int offsetField, int index) const;
    // Whole-file rewrite: a new file beside the old one, renamed over it (mode 0600).
    bool WriteWhole(const std::array<std::uint8_t, kCatalogueHeaderSize>& h,
                    const std::vector<ExamTypeRecord>& exams,
                    const std::vector<SubjectRecord>& subs);
    // In-place write inside the existing file; with `extend`, it may also grow the file from
    // an offset no later than its end.
    bool WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size,
                 bool extend = false);

    std::filesystem::path dataFolder_;
    std::string error_;
    bool damaged_ = false;
};

} // namespace vexamo
