#pragma once
// Questions between a subject's files and the interchange formats: all of a subject's
// questions for an export, and the files of a new subject filled from an import.

#include "bank/SubjectFill.h"
#include "quizformats/Interchange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vexamo {

struct SubjectPaths;

// The subject's `count` questions in order, as stored; nullopt when one cannot be read.
std::optional<std::vector<QuestionRecord>> ReadSubjectQuestions(const SubjectPaths& paths,
                                                                std::uint32_t count);

// The question file's bytes for `questions` (BuildQuestionRecord) and their offsets.
SubjectBytes BuildSubjectBytes(const std::vector<ImportedQuestion>& questions);

// FillEmptySubject of the questions' bytes.
bool FillEmptySubject(Catalogue& catalogue, int subject,
                      const std::vector<ImportedQuestion>& questions, std::string& why);

} // namespace vexamo
