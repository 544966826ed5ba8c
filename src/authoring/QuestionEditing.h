#pragma once
// The file work of the question editor: reading a stored question, collecting and validating
// the input and the duplicate check; saving (append or edit) is the bank's SaveQuestion
// (bank/QuestionSaving.h). Windowless; texts are Windows-1252 bytes, messages UTF-8
// (QString::fromUtf8).

#include "bank/QuestionSaving.h"
#include "bank/SubjectFiles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexamo {

// The fields of the editor, for the focus after a failed check.
enum class EditorField { Question, Answer1, Answer2, Answer3, Answer4, Answer5, Letter };

inline EditorField AnswerField(int answer) { // 0 .. 4
    return static_cast<EditorField>(static_cast<int>(EditorField::Answer1) + answer);
}

// The stored question `n` (edit mode), read by the test's reader (ReadQuestion), so that the
// editor shows what a test shows whatever the file's line ends: question, answers (e) empty
// with four: DropEmptyAnswerE), and the key cut to the character after "=". nullopt when no
// stored question starts there.
std::optional<QuestionRecord> ReadStoredQuestion(const SubjectPaths& paths, std::uint32_t n);

// The input as it is stored: the question without trailing CR/LF and with every other line
// break replaced by a blank; each answer with line breaks replaced by blanks and trailing
// blanks removed, e) only when it is not empty (DropEmptyAnswerE); the letter as typed.
QuestionRecord CollectInput(std::string_view question, const std::array<std::string, 5>& answers,
                            std::string_view letter);

inline constexpr std::size_t kMaxFieldLength = kMaxLineLength;

struct ValidationFailure {
    std::string message; // UTF-8, error box with OK
    EditorField focus;
};

// The checks before saving, in order: an empty field ("\nRellena todos los campos..."), a
// letter after "E" or "E" with only four answers ("\nRevisa la solución proporcionada..."), a
// letter naming an empty answer ("\n¡La solución proporcionada está en blanco!"), a letter that
// is not A-D (or E with the fifth answer shown) ("\nComprueba la respuesta correcta..."); then
// a field longer than 1023 characters, and a line the reader would take for a key line (an
// answer beginning with "=", a text ending in "=" and a letter A-E). nullopt: all passed.
std::optional<ValidationFailure> ValidateQuestion(const QuestionRecord& record,
                                                  bool onlyFourAnswers);

// "Esta pregunta ya existe en la base de datos...\n¿Quieres añadirla de todas formas y tenerla
// repetida?" (warning, Yes / No / Cancel).
std::string DuplicateQuestionWarning();

// Whether the subject already holds a question whose record equals the candidate's, blind only
// to the case of "a" to "z" (FoldAsciiUpper). The question being edited is part of the scan.
bool IsDuplicateQuestion(const SubjectPaths& paths, const QuestionRecord& record);

} // namespace vexamo
