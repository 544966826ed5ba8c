// Aiken: the question on one line, then its answers "A) ..." or "A. ..." (capital letters, the
// blank after the mark optional), then "ANSWER: X". Blank lines between questions are
// optional.

#include "quizformats/InterchangeParts.h"

#include <string>
#include <vector>

namespace vexamo {

using namespace interchange;

namespace {

// "A)" / "A." at the start of a line: the letter, with the answer text in `rest`.
std::optional<char> OptionLetter(std::string_view line, std::string_view& rest) {
    if (line.size() < 2 || line[0] < 'A' || line[0] > 'Z' || (line[1] != ')' && line[1] != '.'))
        return std::nullopt;
    rest = Trim(line.substr(2));
    return line[0];
}

constexpr std::string_view kAnswerMark = "ANSWER:";

// "ANSWER:" and the letter; `letter` 0 when the line names none, `lower` when it was written
// in lower case (as our records may keep it).
bool AnswerLine(std::string_view line, char& letter, bool& lower) {
    if (!StartsWith(line, kAnswerMark))
        return false;
    const std::string_view rest = Trim(line.substr(kAnswerMark.size()));
    letter = rest.size() == 1 || (rest.size() > 1 && static_cast<unsigned char>(rest[1]) <= ' ')
                 ? rest.empty() ? 0 : rest[0]
                 : 0;
    lower = letter >= 'a' && letter <= 'z';
    if (lower)
        letter = static_cast<char>(letter - 'a' + 'A');
    return true;
}

struct Pending {
    int line = 0;
    std::string text;
    std::vector<std::string> answers;
    std::vector<char> letters;
    std::string problem; // set when a line broke the question's shape
};

} // namespace

ImportResult ReadAiken(std::string_view text, const ImportProgress& progress) {
    ImportResult result;
    result.format = QuestionFormat::Aiken;
    ProgressTicker ticker(progress, text.size());
    bool anyAnswerLine = false;
    std::optional<Pending> q;

    auto finish = [&](char letter, bool lowerKey) {
        if (!q->problem.empty()) {
            Skip(result, q->line, q->problem);
        } else if (q->answers.empty()) {
            Skip(result, q->line, "no tiene respuestas");
        } else {
            Candidate c;
            c.line = q->line;
            c.lowerKey = lowerKey;
            c.text = q->text;
            c.answers = q->answers;
            for (std::size_t k = 0; k < q->letters.size(); ++k)
                if (q->letters[k] != static_cast<char>('A' + k)) {
                    Skip(result, q->line, "las respuestas no van en orden A), B), C)...");
                    q.reset();
                    return;
                }
            for (std::size_t k = 0; k < q->letters.size(); ++k)
                if (q->letters[k] == letter)
                    c.right = static_cast<int>(k);
            if (letter == 0)
                Skip(result, q->line, "la línea ANSWER no indica una letra");
            else if (c.right < 0 && c.answers.size() >= 4 && c.answers.size() <= 5)
                Skip(result, q->line,
                     std::string("la letra de la respuesta correcta (") + letter +
                         ") no es una de las respuestas");
            else
                Accept(result, c);
        }
        q.reset();
    };

    int number = 0;
    for (const TextLine& raw : SplitLines(text)) {
        ++number;
        ticker.At(raw.offset);
        const std::string_view line = Trim(raw.text);
        if (line.empty()) {
            // A blank line before the answer line leaves the question unfinished.
            if (q && !q->answers.empty()) {
                Skip(result, q->line, "falta la línea ANSWER");
                q.reset();
            }
            continue;
        }
        char letter = 0;
        bool lowerKey = false;
        if (AnswerLine(line, letter, lowerKey)) {
            anyAnswerLine = true;
            if (q)
                finish(letter, lowerKey);
            else
                Skip(result, number, "línea ANSWER sin pregunta");
            continue;
        }
        if (!q) {
            q = Pending{number, std::string(line), {}, {}, {}};
            continue;
        }
        std::string_view rest;
        if (const auto option = OptionLetter(line, rest)) {
            q->answers.emplace_back(rest);
            q->letters.push_back(*option);
        } else if (q->answers.empty()) {
            q->problem = "el enunciado ocupa más de una línea";
        } else if (q->problem.empty()) {
            q->problem = "la línea " + std::to_string(number) +
                         " no es una respuesta (A) a E)) ni la línea ANSWER";
        }
    }
    if (q)
        Skip(result, q->line, "falta la línea ANSWER");
    ticker.Finish();
    if (!anyAnswerLine) {
        result = {};
        result.refused = true;
        result.error = "El archivo no contiene ninguna pregunta en formato Aiken (falta la línea "
                       "\"ANSWER:\").";
    }
    return result;
}

std::string WriteAiken(const std::vector<QuestionRecord>& questions,
                       std::vector<SkippedQuestion>* skipped) {
    std::string out;
    int number = 0;
    for (const QuestionRecord& q : questions) {
        ++number;
        // Its first line would be read as the answer line of nothing.
        if (StartsWith(Trim(StoredToUtf8(q.text)), kAnswerMark)) {
            if (skipped)
                skipped->push_back({number, "el enunciado empieza por \"ANSWER:\" y se leería "
                                            "como la línea de la solución"});
            continue;
        }
        out += StoredToUtf8(q.text);
        out += '\n';
        const auto answers = StoredAnswers(q);
        for (std::size_t a = 0; a < answers.size(); ++a) {
            out += static_cast<char>('A' + a);
            out += ") ";
            out += StoredToUtf8(answers[a]);
            out += '\n';
        }
        out += "ANSWER: ";
        // The letter keeps the case it is stored in.
        const int key = KeyIndex(q);
        out +=
            static_cast<char>((key >= 0 && q.key.front() >= 'a' ? 'a' : 'A') + (key < 0 ? 0 : key));
        out += "\n\n";
    }
    return out;
}

} // namespace vexamo
