/*
 * Checks questions on their way into a subject. CheckQuestionSection requires the bytes before the
 * first start to be only CR LF pairs. It then cuts each question from its start to the next start,
 * or to the end of the bytes, and runs CheckRecord on it. CheckRecord passes the slice to the
 * strict parser and turns the rule it reports into a Spanish message numbered from 1. Checking
 * stops at the first failing question.
 */
#include "bank/QuestionSet.h"

#include "bank/QuestionRecord.h"

namespace vexamo {

namespace {

std::string Num(std::int64_t n) {
    return std::to_string(n);
}

// One record: question line, 4 or 5 answers, key line, then only empty lines.
bool CheckRecord(std::string_view rec, std::uint32_t number, std::string& why) {
    const std::string which = "la pregunta " + Num(number);
    const std::string question = "La pregunta " + Num(number);
    // Only the one rule the strict parse reports is named, so a record breaking several rules gets
    // a single message.
    switch (ParseQuestionRecord(rec, RecordMode::Strict).broken) {
    case RecordRule::None:
        return true;
    case RecordRule::LineEnd:
        why = "Una línea de " + which + " no termina en CR LF.";
        break;
    case RecordRule::StrayLineFeed:
        why = "Hay un salto de línea suelto en " + which + ".";
        break;
    case RecordRule::LineTooLong:
        why = "Una línea de " + which + " pasa de 1023 caracteres.";
        break;
    case RecordRule::TextAfterKey:
        why = "Hay texto después de la solución de " + which + ".";
        break;
    case RecordRule::EmptyStatement:
        why = "El enunciado de " + which + " está vacío.";
        break;
    case RecordRule::KeyNotLetter:
        why = "La solución de " + which + " no es una letra de la A a la E.";
        break;
    case RecordRule::TooFewAnswers:
        why = question + " tiene menos de cuatro respuestas.";
        break;
    case RecordRule::KeyNotAnAnswer:
        why = "La solución de " + which + " no es una de sus respuestas.";
        break;
    case RecordRule::TooManyAnswers:
        why = question + " tiene más de cinco respuestas.";
        break;
    case RecordRule::NoKeyLine:
        why = question + " no tiene línea de solución.";
        break;
    default:
        why = question + " no es válida.";
        break; // the writer's rules: not checked here
    }
    return false;
}

// Needs whole CR LF pairs: "\r\n\r\n" passes, while "\n\r" or a lone "\r" fails. An empty view
// passes.
bool OnlyEmptyLines(std::string_view bytes) {
    if (bytes.size() % 2 != 0)
        return false;
    for (std::size_t i = 0; i < bytes.size(); i += 2)
        if (bytes[i] != '\r' || bytes[i + 1] != '\n')
            return false;
    return true;
}

} // namespace

std::string_view QuestionSet::Question(std::uint32_t j) const {
    // Needs j < Count(). The last question runs to the end of `bytes`: with starts {0, 40} and 90
    // bytes, Question(1) covers bytes 40 to 89.
    const std::size_t begin = starts[j];
    const std::size_t end = j + 1 < starts.size() ? starts[j + 1] : bytes.size();
    return std::string_view(bytes).substr(begin, end - begin);
}

bool CheckQuestionSection(std::string_view bytes, const std::vector<std::uint32_t>& starts,
                          std::string& why) {
    // With no starts, the whole section must be empty lines.
    const std::size_t first = starts.empty() ? bytes.size() : starts.front();
    if (first > bytes.size() || !OnlyEmptyLines(bytes.substr(0, first))) {
        why = "Hay texto fuera de las preguntas.";
        return false;
    }
    for (std::size_t j = 0; j < starts.size(); ++j) {
        const std::size_t end = j + 1 < starts.size() ? starts[j + 1] : bytes.size();
        // Catches starts that do not climb, such as {10, 10}, which fails question 1, and starts
        // past the end of the bytes.
        if (starts[j] >= end || end > bytes.size()) {
            why = "La pregunta " + Num(static_cast<std::int64_t>(j) + 1) +
                  " no está dentro de la sección de preguntas.";
            return false;
        }
        if (!CheckRecord(bytes.substr(starts[j], end - starts[j]),
                         static_cast<std::uint32_t>(j + 1), why))
            return false;
    }
    return true;
}

} // namespace vexamo
