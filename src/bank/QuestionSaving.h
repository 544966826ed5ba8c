#pragma once
// The question editor's writes: one question appended to a subject or written over one of its
// questions, in its question file, "Off_Materia.bin" and the catalogue count. Texts are
// Windows-1252 bytes, messages UTF-8.

#include "bank/QuestionRecord.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vexamo {

class Catalogue;

// Where the editor works: the subject and its two numbers. Append mode when
// questionNumber == questionCount, edit mode when it is smaller.
struct EditorSubject {
    SubjectPaths paths;
    int subjectNumber = 0;
    std::uint32_t questionNumber = 0;
    std::uint32_t questionCount = 0;
    bool IsAppend() const { return questionNumber >= questionCount; }
};

enum class SaveStatus {
    Saved,
    Inconsistent, // the index disagrees with the count or the file; nothing was written
    WriteFailed,  // a file could not be written; the subject files are as they were
};

struct SaveResult {
    SaveStatus status = SaveStatus::Saved;
    std::string message; // UTF-8 error text when not saved
    bool ok() const { return status == SaveStatus::Saved; }
};

// Writes the count of a subject into the catalogue file (Catalogue::WriteQuestionCount).
using WriteCatalogueCount = std::function<bool(int subject, std::uint32_t count)>;

// SaveQuestion, all of it under the catalogue's lock (LockSubjectFiles of the subject's paths).
// Append mode: the record goes at the end of the question file (a subject without
// questions gets a new file), its offset at the end of the index, the count + 1 into the index
// and the catalogue, and both numbers of `subject` move on by one. Edit mode: the question file
// is rewritten beside itself (head, new record, tail, streamed) and renamed over the old one;
// then the index, its later offsets shifted by the change in length (asked flags kept), is
// replaced the same way; the catalogue is left alone. A crash leaves every file whole.
SaveResult SaveQuestion(EditorSubject& subject, const QuestionRecord& question,
                        const WriteCatalogueCount& writeCount);
// The same, writing the count with catalogue.WriteQuestionCount (the caller reloads).
SaveResult SaveQuestion(EditorSubject& subject, const QuestionRecord& question,
                        Catalogue& catalogue);

} // namespace vexamo
