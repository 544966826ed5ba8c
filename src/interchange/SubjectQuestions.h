#pragma once
// Questions between a subject's files and the interchange formats: all of a subject's
// questions for an export, and the files of a new subject filled from an import.

#include "interchange/Interchange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexamo {

class Catalogue;
struct SubjectPaths;

// The subject's `count` questions in order, as stored; nullopt when one cannot be read.
std::optional<std::vector<QuestionTexts>> ReadSubjectQuestions(const SubjectPaths& paths,
                                                               std::uint32_t count);

// The question file's bytes for `questions` and the offset of each record in them.
struct SubjectBytes {
    std::string questionFile;
    std::vector<std::uint32_t> offsets;
};
SubjectBytes BuildSubjectBytes(const std::vector<ImportedQuestion>& questions);

// Fills an empty subject: its question file and index are replaced atomically, then its count
// is written into the catalogue, which is reloaded. False, with `why` (Spanish, UTF-8), when
// the subject is not empty or a file cannot be written; the subject is then left as it was.
bool FillEmptySubject(Catalogue& catalogue, int subject,
                      const std::vector<ImportedQuestion>& questions, std::string& why);

} // namespace vexamo
