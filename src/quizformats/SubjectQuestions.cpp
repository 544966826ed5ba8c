/*
 * Reads a subject's stored questions for export, and turns imported questions into the question
 * file's bytes and offsets used to fill an empty subject.
 */
#include "quizformats/SubjectQuestions.h"

#include "bank/SubjectFiles.h"

namespace vexamo {

std::optional<std::vector<QuestionRecord>> ReadSubjectQuestions(const SubjectPaths& paths,
                                                                std::uint32_t count) {
    std::vector<QuestionRecord> questions;
    questions.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) {
        auto q = ReadQuestion(paths, n);
        // One record that fails to read, or that has fewer than four or more than five answers,
        // makes the whole read fail; DropEmptyAnswerE runs only on records that passed.
        if (!q || q->answers.size() < 4 || q->answers.size() > 5)
            return std::nullopt;
        DropEmptyAnswerE(*q);
        questions.push_back(std::move(*q));
    }
    return questions;
}

SubjectBytes BuildSubjectBytes(const std::vector<ImportedQuestion>& questions) {
    SubjectBytes bytes;
    bytes.offsets.reserve(questions.size());
    for (const ImportedQuestion& q : questions) {
        // Each offset is the file's length before that record is appended, so the first offset is
        // 0 and the second is the first record's length.
        bytes.offsets.push_back(static_cast<std::uint32_t>(bytes.questionFile.size()));
        bytes.questionFile += BuildQuestionRecord(q.record);
    }
    return bytes;
}

bool FillEmptySubject(Catalogue& catalogue, int subject,
                      const std::vector<ImportedQuestion>& questions, std::string& why) {
    return FillEmptySubject(catalogue, subject, BuildSubjectBytes(questions), why);
}

} // namespace vexamo
