/*
 * Reads, checks and changes a binary catalogue file in the data folder, made of a fixed header,
 * then the exam type records, then the subject records. ExamTypeRecord and SubjectRecord are views
 * over fixed-size byte arrays whose fields sit at the offsets defined here. Catalogue keeps a
 * parsed copy in memory; each public change first takes an exclusive file lock, re-reads the file
 * into a fresh Catalogue, maps the caller's indices to it by name, applies the change there and
 * adopts its state. Structural changes rewrite the whole file through WriteWhole; single-record
 * edits go through WriteAt, and every successful change ends with ReadFile.
 */
#include "bank/Catalogue.h"

#include "bank/QuestionRecord.h"
#include "bank/SubjectName.h"

#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace vexamo {
namespace fs = std::filesystem;

namespace {

// Header field offsets.
constexpr int kSubjectBlockPositionAt = 8;
// Count, offset and record size of the exam types lie in consecutive 4-byte fields, as the subject
// ones do from 44; RecordAt relies on each size directly following its offset.
constexpr int kExamTypeCountAt = 32;
constexpr int kExamTypeOffsetAt = 36;
constexpr int kExamTypeSizeAt = 40;
constexpr int kSubjectCountAt = 44;
constexpr int kSubjectOffsetAt = 48;
constexpr int kSubjectSizeAt = 52;

// Record field offsets.
constexpr int kNameAt = 1;
// Both record kinds begin with a length byte at 0 and a name field covering bytes 1 to 63.
constexpr int kNameField = 63;
// In an exam type record, bytes 64 to 95 hold one inclusion bit per subject and the question
// counts start at byte 96, one byte per subject.
constexpr int kIncludedAt = 64;
constexpr int kIncludedBytes = 32;
constexpr int kCountsAt = 96;
// In a subject record, byte 64 holds the little-endian question count, the same position that the
// inclusion bits take in an exam type record.
constexpr int kQuestionCountAt = 64;
constexpr int kIndexNameLengthAt = 68;
constexpr int kIndexNameAt = 69;
constexpr int kIndexNameField = 27;

// Keeps file offsets well inside 32 bits.
constexpr std::int64_t kMaxExamTypes = 1'000'000;

// Reads the unsigned little-endian value as signed, so a header field with the top bit set becomes
// negative and fails the range checks in ReadFile.
std::int32_t GetI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(GetLE32(p));
}

// Stops at the first zero byte or at width, whichever comes first; the stored length byte is not
// consulted.
std::string ReadName(const std::uint8_t* field, int width) {
    int n = 0;
    while (n < width && field[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(n));
}

// nameLength + zero-filled name; the text is cut to the field's 62 usable characters.
void WriteName(std::uint8_t* record, std::string_view name) {
    // The length byte gets the cut length, and the whole field is zeroed first so no tail of a
    // longer former name stays behind.
    const std::size_t n = std::min<std::size_t>(name.size(), kMaxNameLength);
    record[0] = static_cast<std::uint8_t>(n);
    std::memset(record + kNameAt, 0, kNameField);
    std::memcpy(record + kNameAt, name.data(), n);
}

// Writing from an empty copy would replace the file with a header of zeros.
const char* kNotLoaded = "\nEl catálogo no está cargado.";

const char* kDamaged = "\nEl archivo del catálogo \"Vexamodat.bin\" está dañado: ";
const char* kCannotOpen = "\nNo se puede abrir el archivo del catálogo \"Vexamodat.bin\".";
const char* kCannotWrite = "\nNo se puede escribir el archivo del catálogo \"Vexamodat.bin\".";
const char* kNoSuchSubject = "\nMateria inexistente.";
const char* kSubjectExists = kSubjectExistsError;
const char* kTooManySubjects = "\nNo caben más de 128 materias.";
const char* kSubjectGone =
    "\nLa materia ya no está en el catálogo: lo ha cambiado otra sesión del programa.";
const char* kExamTypeGone =
    "\nEl tipo de examen ya no está en el catálogo: lo ha cambiado otra sesión del programa.";

} // namespace

// ---- ExamTypeRecord ----

ExamTypeRecord ExamTypeRecord::Make(std::string_view name) {
    ExamTypeRecord r;
    r.SetName(name);
    return r;
}

std::string ExamTypeRecord::Name() const {
    return ReadName(bytes.data() + kNameAt, kNameField);
}

void ExamTypeRecord::SetName(std::string_view name) {
    WriteName(bytes.data(), name);
}

// Subject 10, for example, is bit 2 of byte kIncludedAt + 1; any index outside 0..kMaxSubjects-1
// reads as not included.
bool ExamTypeRecord::IsIncluded(int subject) const {
    if (subject < 0 || subject >= kMaxSubjects)
        return false;
    return (bytes[kIncludedAt + subject / 8] >> (subject % 8)) & 1;
}

// Out-of-range indices are ignored, and only the one bit is changed, the other bits of the byte
// keep their state.
void ExamTypeRecord::SetIncluded(int subject, bool included) {
    if (subject < 0 || subject >= kMaxSubjects)
        return;
    const auto bit = static_cast<std::uint8_t>(1u << (subject % 8));
    auto& b = bytes[kIncludedAt + subject / 8];
    b = included ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
}

// One unsigned byte per subject, so a count can be at most 255; out-of-range indices read as 0.
std::uint8_t ExamTypeRecord::QuestionsFor(int subject) const {
    if (subject < 0 || subject >= kMaxSubjects)
        return 0;
    return bytes[kCountsAt + subject];
}

void ExamTypeRecord::SetQuestionsFor(int subject, std::uint8_t count) {
    if (subject < 0 || subject >= kMaxSubjects)
        return;
    bytes[kCountsAt + subject] = count;
}

// Closes the gap left by subject k in both the inclusion bits and the count bytes, so that subject
// k+1 becomes k, matching a subject list with k erased.
void ExamTypeRecord::RemoveSubject(int k) {
    if (k < 0 || k >= kMaxSubjects)
        return;
    std::uint8_t* bits = bytes.data() + kIncludedAt;
    // Byte k div 8: bits below k stay, bits above move down, bit 7 comes from the next byte.
    const int first = k / 8;
    const int bit = k % 8;
    const auto below = static_cast<std::uint8_t>((1u << bit) - 1u);
    // For k = 10: first = 1 and bit = 2, so bits 0 and 1 of byte 1 stay, former bits 3 to 7 move
    // to 2 to 6, and bit 7 takes bit 0 of byte 2.
    const auto above = static_cast<std::uint8_t>((bits[first] >> 1) & ~below & 0x7F);
    bits[first] =
        static_cast<std::uint8_t>((bits[first] & below) | above | ((bits[first + 1] & 1u) << 7));
    // The following bytes up to byte 30 shift right; byte 31 stays as it is.
    for (int i = first + 1; i <= kIncludedBytes - 2; ++i)
        bits[i] = static_cast<std::uint8_t>((bits[i] >> 1) | ((bits[i + 1] & 1u) << 7));
    // Count bytes k+1..127 move down one place; byte 127 keeps its value.
    std::uint8_t* counts = bytes.data() + kCountsAt;
    for (int i = k; i < kMaxSubjects - 1; ++i)
        counts[i] = counts[i + 1];
}

// ---- SubjectRecord ----

SubjectRecord SubjectRecord::Make(std::string_view name, std::uint32_t questionCount) {
    // Sets the name, the question count and the fixed index name; other bytes are as a
    // default-constructed record holds them.
    SubjectRecord r;
    r.SetName(name);
    r.SetQuestionCount(questionCount);
    r.ResetIndexName();
    return r;
}

std::string SubjectRecord::Name() const {
    return ReadName(bytes.data() + kNameAt, kNameField);
}

void SubjectRecord::SetName(std::string_view name) {
    WriteName(bytes.data(), name);
}

std::uint32_t SubjectRecord::QuestionCount() const {
    return static_cast<std::uint32_t>(GetI32(bytes.data() + kQuestionCountAt));
}

void SubjectRecord::SetQuestionCount(std::uint32_t count) {
    PutLE32(bytes.data() + kQuestionCountAt, count);
}

std::string SubjectRecord::IndexName() const {
    return ReadName(bytes.data() + kIndexNameAt, kIndexNameField);
}

// Writes the fixed index file name with its length byte, zeroing the rest of the field.
void SubjectRecord::ResetIndexName() {
    const std::size_t n = std::strlen(kIndexFileName);
    bytes[kIndexNameLengthAt] = static_cast<std::uint8_t>(n);
    std::memset(bytes.data() + kIndexNameAt, 0, kIndexNameField);
    std::memcpy(bytes.data() + kIndexNameAt, kIndexFileName, n);
}

// ---- Catalogue ----

Catalogue::Catalogue(fs::path dataFolder) : dataFolder_(std::move(dataFolder)) {}

fs::path Catalogue::FilePath() const {
    return dataFolder_ / kCatalogueFileName;
}

// Returns an empty path for an index outside the loaded subjects; otherwise the folder is built by
// PathFromCp1252 from the stored name.
fs::path Catalogue::SubjectFolder(int subject) const {
    if (subject < 0 || subject >= SubjectCount())
        return {};
    return PathFromCp1252(dataFolder_, subjectNames[static_cast<std::size_t>(subject)]);
}

fs::path Catalogue::QuestionFile(int subject) const {
    if (subject < 0 || subject >= SubjectCount())
        return {};
    // The question file is located from the subject's folder and its stored name, through
    // QuestionFileIn.
    return QuestionFileIn(SubjectFolder(subject), subjectNames[static_cast<std::size_t>(subject)]);
}

fs::path Catalogue::IndexFile(int subject) const {
    if (subject < 0 || subject >= SubjectCount())
        return {};
    // The record's indexName always reads "Off_Materia.bin"; the fixed name keeps a damaged
    // record from pointing the index anywhere else.
    return SubjectFolder(subject) / kIndexFileName;
}

// Callers holding this lock must not call the public changing methods, which take the same
// exclusive lock themselves.
FileLock Catalogue::WriteLock() const {
    return FileLock(FilePath(), FileLock::Kind::Exclusive);
}

bool Catalogue::LoadCatalogue() {
    // Shared: in-place writes of other processes are not seen half done.
    FileLock lock(FilePath(), FileLock::Kind::Shared);
    return ReadFile();
}

// Every piece of state is cleared first, so after a failed read the copy is empty and
// RequireLoaded refuses changes made from it.
bool Catalogue::ReadFile() {
    header = {};
    examTypes.clear();
    subjects.clear();
    subjectNames.clear();
    damaged_ = false;

    RawFile fd(FilePath(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A path that opens but is not a regular file gets EISDIR as its reason; if the open failed,
    // st stays zeroed and the open's errno is reported.
    if (fd.ok() && ::fstat(fd.fd(), &st) == 0 && !S_ISREG(st.st_mode))
        errno = EISDIR;
    if (!fd.ok() || !S_ISREG(st.st_mode)) {
        error_ = "\nNo se puede abrir el archivo del catálogo \"Vexamodat.bin\": " +
                 std::string(std::strerror(errno)) + ".";
        return false;
    }
    const std::int64_t size = fd.Size();
    // Marks the failure as damage, which LoadOrCreate uses to leave a bad file alone instead of
    // replacing it with a fresh one.
    auto damaged = [&](const std::string& what) {
        error_ = kDamaged + what;
        damaged_ = true;
        return false;
    };
    if (size < kCatalogueHeaderSize)
        return damaged("es demasiado corto.");

    std::array<std::uint8_t, kCatalogueHeaderSize> h{};
    if (!fd.ReadAt(0, h.data(), h.size()))
        return damaged("no se puede leer la cabecera.");
    const std::int64_t examCount = GetI32(&h[kExamTypeCountAt]);
    const std::int64_t examOffset = GetI32(&h[kExamTypeOffsetAt]);
    const std::int64_t examSize = GetI32(&h[kExamTypeSizeAt]);
    const std::int64_t subjectCount = GetI32(&h[kSubjectCountAt]);
    const std::int64_t subjectOffset = GetI32(&h[kSubjectOffsetAt]);
    const std::int64_t subjectSize = GetI32(&h[kSubjectSizeAt]);
    const std::int64_t blockPosition = GetI32(&h[kSubjectBlockPositionAt]);

    // Only the one layout written by NewHeader and the change methods is accepted: records of the
    // expected sizes, exam types right after the header and the block position pointing at the
    // subject count.
    if (examOffset != kCatalogueHeaderSize || examSize != kExamTypeRecordSize ||
        subjectSize != kSubjectRecordSize || blockPosition != kSubjectCountAt)
        return damaged("la disposición de los registros no es la esperada.");
    if (examCount < 1)
        return damaged("no contiene ningún tipo de examen.");
    // Comparing against what the file can hold before multiplying keeps the later offset products
    // small; with two exam types the subject offset must equal header size plus twice the exam
    // record size.
    if (examCount > (size - kCatalogueHeaderSize) / kExamTypeRecordSize)
        return damaged("el número de tipos de examen no cabe en el archivo.");
    if (subjectCount < 0 || subjectCount > kMaxSubjects)
        return damaged("el número de materias no es válido.");
    if (subjectOffset != kCatalogueHeaderSize + kExamTypeRecordSize * examCount)
        return damaged("la posición de las materias no es la esperada.");
    if (subjectOffset + kSubjectRecordSize * subjectCount > size)
        return damaged("el archivo es más corto de lo que indica su cabecera.");

    // The records are read into local vectors and moved into place only at the end, so a read that
    // fails midway leaves the copy cleared.
    std::vector<ExamTypeRecord> exams(static_cast<std::size_t>(examCount));
    for (std::int64_t i = 0; i < examCount; ++i)
        if (!fd.ReadAt(examOffset + i * examSize, exams[i].bytes.data(), kExamTypeRecordSize))
            return damaged("no se pueden leer los tipos de examen.");
    std::vector<SubjectRecord> subs(static_cast<std::size_t>(subjectCount));
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < subjectCount; ++i) {
        if (!fd.ReadAt(subjectOffset + i * subjectSize, subs[i].bytes.data(), kSubjectRecordSize))
            return damaged("no se pueden leer las materias.");
        names.push_back(subs[i].Name());
        // Only what keeps the subject inside a folder of its own: older versions made names
        // that the rule now refuses for new subjects.
        if (!StoredSubjectNameProblem(names.back()).empty())
            return damaged("la materia número " + std::to_string(i + 1) +
                           " no tiene un nombre válido.");
    }

    // Only now, with every check passed, does the copy take the read data and drop the former
    // error.
    header = h;
    examTypes = std::move(exams);
    subjects = std::move(subs);
    subjectNames = std::move(names);
    error_.clear();
    return true;
}

// Creates a catalogue with one default exam type and no subjects, but only where the load failed
// because nothing exists at the path.
bool Catalogue::LoadOrCreate() {
    if (LoadCatalogue())
        return true;
    std::error_code ec;
    // Damage or any existing entry, even a dangling symbolic link, stops here so that no file is
    // overwritten or created through a link.
    if (damaged_ || fs::exists(fs::symlink_status(FilePath(), ec)))
        return false;
    FileLock lock(FilePath(), FileLock::Kind::Exclusive);
    // Another first start may have written it meanwhile.
    if (fs::exists(fs::symlink_status(FilePath(), ec)))
        return ReadFile();
    return WriteWhole(NewHeader(0), {ExamTypeRecord::Make(kDefaultExamTypeName)}, {}) && ReadFile();
}

// Builds a header for a file with exactly one exam type; the subject records then start right
// after that one record.
std::array<std::uint8_t, kCatalogueHeaderSize> Catalogue::NewHeader(int subjectCount) {
    std::array<std::uint8_t, kCatalogueHeaderSize> h{};
    PutLE32(&h[kSubjectBlockPositionAt], kSubjectCountAt);
    PutLE32(&h[kExamTypeCountAt], 1);
    PutLE32(&h[kExamTypeOffsetAt], kCatalogueHeaderSize);
    PutLE32(&h[kExamTypeSizeAt], kExamTypeRecordSize);
    PutLE32(&h[kSubjectCountAt], static_cast<std::uint32_t>(subjectCount));
    PutLE32(&h[kSubjectOffsetAt], kCatalogueHeaderSize + kExamTypeRecordSize);
    PutLE32(&h[kSubjectSizeAt], kSubjectRecordSize);
    return h;
}

// The change runs on a fresh read made under the exclusive lock, so it works on what is on disk,
// not on this possibly stale copy.
bool Catalogue::Modify(const std::function<bool(Catalogue& fresh)>& change) {
    FileLock lock(FilePath(), FileLock::Kind::Exclusive);
    Catalogue fresh(dataFolder_);
    if (!fresh.ReadFile()) {
        // The copy in memory stays as it was; nothing is written from it.
        error_ = fresh.error_;
        return false;
    }
    // The fresh state is adopted whether the change succeeded or not, so this copy afterwards
    // mirrors the file, including changes made by other processes.
    const bool done = change(fresh);
    header = fresh.header;
    examTypes = std::move(fresh.examTypes);
    subjects = std::move(fresh.subjects);
    subjectNames = std::move(fresh.subjectNames);
    error_ = fresh.error_;
    damaged_ = fresh.damaged_;
    return done;
}

// Maps an index of this copy to the same subject in the fresh read by its name, as another process
// may have added or removed subjects meanwhile.
int Catalogue::SubjectIn(Catalogue& fresh, int subject) const {
    const int found = fresh.FindSubject(subjectNames[static_cast<std::size_t>(subject)]);
    if (found < 0)
        fresh.error_ = kSubjectGone;
    return found;
}

// The same index is tried first; otherwise the first exam type in the fresh read with the same
// name wins. The caller has already checked examType against this copy.
int Catalogue::ExamTypeIn(Catalogue& fresh, int examType) const {
    const std::string name = examTypes[static_cast<std::size_t>(examType)].Name();
    if (examType < fresh.ExamTypeCount() &&
        fresh.examTypes[static_cast<std::size_t>(examType)].Name() == name)
        return examType;
    for (int e = 0; e < fresh.ExamTypeCount(); ++e)
        if (fresh.examTypes[static_cast<std::size_t>(e)].Name() == name)
            return e;
    fresh.error_ = kExamTypeGone;
    return -1;
}

int Catalogue::FindSubject(std::string_view name) const {
    for (std::size_t i = 0; i < subjectNames.size(); ++i)
        if (subjectNames[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A value of 9999 or more succeeds without touching anything; -1 drops the subject from the exam
// type, and 0 or more includes it with that many questions.
bool Catalogue::SetSubjectInExam(int value, int subject, int examType) {
    if (value >= 9999)
        return true; // nothing to do
    if (value < -1 || subject < 0 || subject >= SubjectCount() || examType < 0 ||
        examType >= ExamTypeCount()) {
        error_ = "\nMateria o tipo de examen inexistente.";
        return false;
    }
    return Modify([&](Catalogue& fresh) {
        const int s = SubjectIn(fresh, subject);
        // The exam type is looked up only after the subject was found, so kSubjectGone is not
        // overwritten by a second error.
        const int e = s < 0 ? -1 : ExamTypeIn(fresh, examType);
        return e >= 0 && fresh.DoSetSubjectInExam(value, s, e);
    });
}

// The new record is built on a copy and stored in memory only after the in-place write succeeds,
// so memory and file cannot drift apart on failure.
bool Catalogue::DoSetSubjectInExam(int value, int subject, int examType) {
    ExamTypeRecord record = examTypes[static_cast<std::size_t>(examType)];
    if (value == -1) {
        record.SetIncluded(subject, false);
    } else {
        record.SetIncluded(subject, true);
        // Counts above 255 are cut to fit the byte: a value of 300 is stored as 255.
        record.SetQuestionsFor(subject, static_cast<std::uint8_t>(std::min(value, 255)));
    }
    if (!WriteAt(RecordAt(kExamTypeOffsetAt, examType), record.bytes.data(), record.bytes.size()))
        return false;
    examTypes[static_cast<std::size_t>(examType)] = record;
    return true;
}

bool Catalogue::AddExamType(std::string_view name) {
    if (!RequireLoaded())
        return false;
    if (const std::string problem = ExamTypeNameProblem(name); !problem.empty()) {
        error_ = "\n" + problem;
        return false;
    }
    return Modify([&](Catalogue& fresh) { return fresh.DoAddExamType(name); });
}

// Adding one exam record moves every subject record down by one record size, so the subject offset
// changes and the whole file is rewritten.
bool Catalogue::DoAddExamType(std::string_view name) {
    if (ExamTypeCount() >= kMaxExamTypes) {
        error_ = "\nNo caben más tipos de examen.";
        return false;
    }
    auto h = header;
    PutLE32(&h[kExamTypeCountAt], static_cast<std::uint32_t>(ExamTypeCount() + 1));
    PutLE32(&h[kSubjectOffsetAt],
            static_cast<std::uint32_t>(GetI32(&h[kSubjectOffsetAt]) + kExamTypeRecordSize));
    auto exams = examTypes;
    exams.push_back(ExamTypeRecord::Make(name));
    return WriteWhole(h, exams, subjects) && ReadFile();
}

bool Catalogue::DeleteExamType(int examType) {
    if (examType < 0 || examType >= ExamTypeCount()) {
        error_ = "\nTipo de examen inexistente.";
        return false;
    }
    return Modify([&](Catalogue& fresh) {
        const int e = ExamTypeIn(fresh, examType);
        return e >= 0 && fresh.DoDeleteExamType(e);
    });
}

bool Catalogue::DoDeleteExamType(int examType) {
    // Refused because ReadFile treats a catalogue without any exam type as damaged.
    if (ExamTypeCount() == 1) {
        error_ = "\nNo se puede eliminar el único tipo de examen.";
        return false;
    }
    auto h = header;
    PutLE32(&h[kExamTypeCountAt], static_cast<std::uint32_t>(ExamTypeCount() - 1));
    PutLE32(&h[kSubjectOffsetAt],
            static_cast<std::uint32_t>(GetI32(&h[kSubjectOffsetAt]) - kExamTypeRecordSize));
    auto exams = examTypes;
    exams.erase(exams.begin() + examType);
    return WriteWhole(h, exams, subjects) && ReadFile();
}

// Name rules are checked on this copy before locking; duplicates are checked later against the
// fresh read.
bool Catalogue::AddSubject(std::string_view name, int selectedExamType) {
    if (!RequireLoaded())
        return false;
    if (const std::string problem = SubjectNameProblem(name); !problem.empty()) {
        error_ = "\n" + problem;
        return false;
    }
    return Modify([&](Catalogue& fresh) {
        int selected = -1;
        // An out-of-range selection, or one no longer present, passes -1 and the subject is added
        // without touching any exam type.
        if (selectedExamType >= 0 && selectedExamType < ExamTypeCount()) {
            // Only the count byte of the new subject is set there: no exam type, no harm.
            selected = ExamTypeIn(fresh, selectedExamType);
            // A missing exam type is no failure here, so the message ExamTypeIn left must not
            // survive a successful add.
            fresh.error_.clear();
        }
        return fresh.DoAddSubject(name, selected);
    });
}

bool Catalogue::DoAddSubject(std::string_view name, int selectedExamType) {
    if (SubjectCount() >= kMaxSubjects) {
        error_ = kTooManySubjects;
        return false;
    }
    if (FindSubject(name) >= 0) {
        error_ = kSubjectExists;
        return false;
    }
    const fs::path folder = PathFromCp1252(dataFolder_, name);
    std::error_code ec;
    // create_directory returns false when the folder already exists, which is reported as an
    // existing subject so no foreign folder is taken over.
    if (!fs::create_directory(folder, ec)) {
        error_ = kSubjectExists;
        return false;
    }
    // The index file starts as four zero bytes and the question file as empty.
    const bool filesMade = WriteFileAtomically(folder / kIndexFileName,
                                               std::string_view("\0\0\0\0", 4), fs::perms(0644)) &&
                           WriteFileAtomically(QuestionFileIn(folder, name), "", fs::perms(0644));

    auto h = header;
    const int number = SubjectCount();
    PutLE32(&h[kSubjectCountAt], static_cast<std::uint32_t>(number + 1));
    auto exams = examTypes;
    if (selectedExamType >= 0 && selectedExamType < ExamTypeCount())
        exams[static_cast<std::size_t>(selectedExamType)].SetQuestionsFor(number, 0);
    auto subs = subjects;
    subs.push_back(SubjectRecord::Make(name));
    // On any failure the folder made above is removed with all it holds, and the message tells
    // whether the files or the catalogue write failed.
    if (!filesMade || !WriteWhole(h, exams, subs)) {
        if (filesMade)
            error_ = "\nNo se puede escribir el catálogo.";
        else
            error_ = "\nNo se pueden crear los archivos de la materia.";
        fs::remove_all(folder, ec);
        return false;
    }
    return ReadFile();
}

bool Catalogue::RenameSubject(int subject, std::string_view newName) {
    if (!RequireSubject(subject))
        return false;
    // An unchanged name is written back as it was, even one an older version allowed.
    if (newName != subjectNames[static_cast<std::size_t>(subject)]) {
        if (const std::string problem = SubjectNameProblem(newName); !problem.empty()) {
            error_ = "\n" + problem;
            return false;
        }
    }
    return Modify([&](Catalogue& fresh) {
        const int s = SubjectIn(fresh, subject);
        return s >= 0 && fresh.DoRenameSubject(s, newName);
    });
}

// Moves the folder first, then the question file inside it, then writes the record; each failing
// step undoes the earlier ones in reverse order.
bool Catalogue::DoRenameSubject(int subject, std::string_view newName) {
    const int other = FindSubject(newName);
    if (other >= 0 && other != subject) {
        error_ = kSubjectExists;
        return false;
    }
    const std::string oldName = subjectNames[static_cast<std::size_t>(subject)];
    const fs::path oldFolder = SubjectFolder(subject);
    const fs::path newFolder = PathFromCp1252(dataFolder_, newName);
    const bool renaming = oldName != newName;
    std::error_code ec;
    bool fileMoved = false;
    if (renaming) {
        // rename(2) would replace an empty folder of that name: refuse any existing one.
        if (fs::exists(fs::symlink_status(newFolder, ec))) {
            error_ = kSubjectExists;
            return false;
        }
        fs::rename(oldFolder, newFolder, ec);
        if (ec) {
            error_ = "\nNo se puede cambiar el nombre de la carpeta de la materia.";
            return false;
        }
        const fs::path oldFile = QuestionFileIn(newFolder, oldName);
        // A question file still under the old name is renamed; when it is absent, only the folder
        // moves and fileMoved stays false for the rollback.
        if (fs::exists(oldFile, ec)) {
            fs::rename(oldFile, QuestionFileIn(newFolder, newName), ec);
            if (ec) {
                fs::rename(newFolder, oldFolder, ec);
                error_ = "\nNo se puede cambiar el nombre del archivo de preguntas.";
                return false;
            }
            fileMoved = true;
        }
    }
    SubjectRecord record = subjects[static_cast<std::size_t>(subject)];
    record.SetName(newName);
    // Only the subject's own record is rewritten in place, since a rename changes neither counts
    // nor offsets.
    if (!WriteAt(RecordAt(kSubjectOffsetAt, subject), record.bytes.data(), record.bytes.size())) {
        if (renaming) {
            if (fileMoved)
                fs::rename(QuestionFileIn(newFolder, newName), QuestionFileIn(newFolder, oldName),
                           ec);
            fs::rename(newFolder, oldFolder, ec);
        }
        return false;
    }
    return ReadFile();
}

bool Catalogue::SetQuestionCount(int subject, std::uint32_t count) {
    if (!RequireSubject(subject))
        return false;
    // The comparison uses this copy, so an unchanged count costs no lock or write.
    if (subjects[static_cast<std::size_t>(subject)].QuestionCount() == count)
        return true;
    return WriteQuestionCount(subject, count);
}

bool Catalogue::WriteQuestionCount(int subject, std::uint32_t count) {
    // Indices up to kMaxSubjects-1 pass here even beyond this copy's subject count; such an index
    // goes to the disk checks unchanged.
    if (subject < 0 || subject >= kMaxSubjects) {
        error_ = kNoSuchSubject;
        return false;
    }
    FileLock lock(FilePath(), FileLock::Kind::Exclusive);
    int target = subject;
    if (subject < SubjectCount()) {
        // The subject by its name, should another process have renumbered the subjects. A
        // file this copy cannot read is left to the checks of the write itself.
        Catalogue fresh(dataFolder_);
        if (fresh.ReadFile()) {
            target = SubjectIn(fresh, subject);
            if (target < 0) {
                error_ = fresh.error_;
                return false;
            }
        }
    }
    // Unlike the other edits, this does not re-read the file afterwards, so the in-memory record
    // keeps its former count.
    return DoWriteQuestionCount(target, count);
}

// Reads only what is needed to place one 4-byte field and writes it in place, so a large catalogue
// is not read or rewritten for a count change.
bool Catalogue::DoWriteQuestionCount(int subject, std::uint32_t count) {
    RawFile fd(FilePath(), O_RDWR | O_CLOEXEC);
    if (!fd.ok()) {
        error_ = kCannotOpen;
        return false;
    }
    const std::int64_t size = fd.Size();
    std::uint8_t v[4];
    std::uint8_t block[12];
    if (size < kCatalogueHeaderSize || !fd.ReadAt(kSubjectBlockPositionAt, v, 4)) {
        error_ = kDamaged + std::string("es demasiado corto.");
        return false;
    }
    const std::int64_t position = GetI32(v);
    // The subject block (count, offset, size) must lie inside the header.
    if (position < 0 || position + 12 > kCatalogueHeaderSize || !fd.ReadAt(position, block, 12)) {
        error_ = kDamaged + std::string("la posición del bloque de materias no es válida.");
        return false;
    }
    const std::int64_t stored = GetI32(block);
    const std::int64_t offset = GetI32(block + 4);
    const std::int64_t recordSize = GetI32(block + 8);
    // For subject 2 with record size R, the write lands at offset + 2R + kQuestionCountAt, and
    // offset + 3R must not exceed the file size.
    if (subject >= stored || offset < kCatalogueHeaderSize || recordSize < kSubjectRecordSize ||
        offset + (subject + 1) * recordSize > size) {
        error_ = kDamaged + std::string("la materia no está donde indica la cabecera.");
        return false;
    }
    std::uint8_t bytes[4];
    PutLE32(bytes, count);
    if (!fd.WriteAt(offset + subject * recordSize + kQuestionCountAt, bytes, 4)) {
        error_ = "\nNo se puede escribir el archivo del catálogo.";
        return false;
    }
    return true;
}

bool Catalogue::DeleteSubject(int subject) {
    if (!RequireSubject(subject))
        return false;
    return Modify([&](Catalogue& fresh) {
        const int s = SubjectIn(fresh, subject);
        return s >= 0 && fresh.DoDeleteSubject(s);
    });
}

// Every record after the removed one has its index name rewritten to the fixed one.
std::vector<SubjectRecord> Catalogue::RecordsWithout(int subject) const {
    // The records after it move down one place and take the index name of their new place.
    std::vector<SubjectRecord> subs;
    for (int i = 0; i < SubjectCount(); ++i) {
        if (i == subject)
            continue;
        SubjectRecord r = subjects[static_cast<std::size_t>(i)];
        if (i > subject)
            r.ResetIndexName();
        subs.push_back(r);
    }
    return subs;
}

bool Catalogue::DoDeleteSubject(int subject) {
    // The folder path is taken before the rewrite, while the subject still has this index.
    const fs::path folder = SubjectFolder(subject);
    auto h = header;
    PutLE32(&h[kSubjectCountAt], static_cast<std::uint32_t>(SubjectCount() - 1));
    auto exams = examTypes;
    for (auto& e : exams)
        e.RemoveSubject(subject);
    std::vector<SubjectRecord> subs = RecordsWithout(subject);
    // The catalogue is rewritten before any file is removed, so a failed write leaves the
    // subject's files in place.
    if (!WriteWhole(h, exams, subs))
        return false;

    // The subject's files, then its folder (left in place if it holds anything else).
    std::error_code ec;
    // Only entries that are not directories are removed; errors on single entries are ignored, and
    // the folder itself goes only if it is then empty.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code rec;
        if (!it->is_directory(rec))
            fs::remove(it->path(), rec);
    }
    fs::remove(folder, ec);
    return ReadFile();
}

bool Catalogue::AppendSubjectRecord(const SubjectRecord& record) {
    if (!RequireLoaded())
        return false;
    return Modify([&](Catalogue& fresh) { return fresh.DoAppendSubjectRecord(record); });
}

// Appends a whole record as given, checking name rules, the subject limit and duplicates against
// the fresh read.
bool Catalogue::DoAppendSubjectRecord(const SubjectRecord& record) {
    if (SubjectCount() >= kMaxSubjects) {
        error_ = kTooManySubjects;
        return false;
    }
    if (const std::string problem = SubjectNameProblem(record.Name()); !problem.empty()) {
        error_ = "\n" + problem;
        return false;
    }
    if (FindSubject(record.Name()) >= 0) {
        error_ = kSubjectExists;
        return false;
    }
    const std::int64_t at = RecordAt(kSubjectOffsetAt, SubjectCount());
    auto h = header;
    PutLE32(&h[kSubjectCountAt], static_cast<std::uint32_t>(SubjectCount() + 1));
    // The record first: until the header counts it, a crash leaves the old catalogue.
    if (!WriteAt(at, record.bytes.data(), record.bytes.size(), true))
        return false;
    // The whole header is rewritten in place with only the subject count raised.
    if (!WriteAt(0, h.data(), h.size()))
        return false;
    return ReadFile();
}

bool Catalogue::ReplaceSubject(int subject, const SubjectRecord& record) {
    if (!RequireSubject(subject))
        return false;
    return Modify([&](Catalogue& fresh) {
        const int s = SubjectIn(fresh, subject);
        return s >= 0 && fresh.DoReplaceSubject(s, record);
    });
}

// The changed subject is taken out and its new record appended, so it ends up last; its bits and
// counts are removed from every exam type and its folder stays as it is.
bool Catalogue::DoReplaceSubject(int subject, const SubjectRecord& record) {
    const std::string name = record.Name();
    if (const std::string problem = SubjectNameProblem(name); !problem.empty()) {
        error_ = "\n" + problem;
        return false;
    }
    const int other = FindSubject(name);
    if (other >= 0 && other != subject) {
        error_ = kSubjectExists;
        return false;
    }
    auto exams = examTypes;
    for (auto& e : exams)
        e.RemoveSubject(subject);
    std::vector<SubjectRecord> subs = RecordsWithout(subject);
    subs.push_back(record);
    // The header stays as it was, since the subject count and offsets do not change.
    return WriteWhole(header, exams, subs) && ReadFile();
}

// A loaded copy always has at least one exam type, as ReadFile refuses any file without one.
bool Catalogue::RequireLoaded() {
    if (ExamTypeCount() > 0)
        return true;
    error_ = kNotLoaded;
    return false;
}

bool Catalogue::RequireSubject(int subject) {
    if (subject >= 0 && subject < SubjectCount())
        return true;
    error_ = kNoSuchSubject;
    return false;
}

// For the exam types, field 36 gives the offset and field 40 the size, so index 3 lies at offset +
// 3 × size.
std::int64_t Catalogue::RecordAt(int offsetField, int index) const {
    // The record size follows the offset in the header.
    return static_cast<std::int64_t>(GetI32(&header[offsetField])) +
           static_cast<std::int64_t>(index) * GetI32(&header[offsetField + 4]);
}

// Builds the whole file in memory, header, exam types, then subjects with no gaps, and hands it to
// WriteFileAtomically with kHiddenFileMode.
bool Catalogue::WriteWhole(const std::array<std::uint8_t, kCatalogueHeaderSize>& h,
                           const std::vector<ExamTypeRecord>& exams,
                           const std::vector<SubjectRecord>& subs) {
    std::string content;
    content.reserve(kCatalogueHeaderSize + exams.size() * kExamTypeRecordSize +
                    subs.size() * kSubjectRecordSize);
    content.append(reinterpret_cast<const char*>(h.data()), h.size());
    for (const auto& e : exams)
        content.append(reinterpret_cast<const char*>(e.bytes.data()), e.bytes.size());
    for (const auto& s : subs)
        content.append(reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size());
    if (!WriteFileAtomically(FilePath(), content, kHiddenFileMode)) {
        error_ = kCannotWrite;
        return false;
    }
    return true;
}

// Writes inside the current file only; with extend set the write may also start exactly at the end
// and lengthen it.
bool Catalogue::WriteAt(std::int64_t offset, const std::uint8_t* data, std::size_t size,
                        bool extend) {
    RawFile fd(FilePath(), O_RDWR | O_CLOEXEC);
    if (!fd.ok()) {
        error_ = kCannotOpen;
        return false;
    }
    const std::int64_t fileSize = fd.Size();
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    // In place means inside the file; an append may only start at its end or before.
    if (offset < 0 || fileSize < 0 || (extend ? offset > fileSize : end > fileSize)) {
        error_ = kDamaged + std::string("el registro no está donde indica la cabecera.");
        return false;
    }
    if (!fd.WriteAt(offset, data, size)) {
        error_ = kCannotWrite;
        return false;
    }
    return true;
}

} // namespace vexamo
