// CSV: one question a row. The columns are found from the titles of the first row (see
// CsvColumns.cpp) or given; a row without titles is read as statement, answers and key. The
// separator is found among comma, semicolon and tab; quoting follows RFC 4180, so a quoted
// cell may hold separators, quotes ("") and line breaks.

#include "bank/QuestionRecord.h"
#include "quizformats/CsvColumns.h"
#include "quizformats/InterchangeParts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexamo {

using namespace interchange;

namespace {

// Reads records from `text`; stops after `limit` records.
std::vector<CsvRow> ParseRows(std::string_view text, char separator, std::size_t limit,
                              ProgressTicker* ticker) {
    std::vector<CsvRow> records;
    int line = 1;
    std::size_t i = 0;
    auto lineBreakAt = [&](std::size_t k) { return text[k] == '\n' || text[k] == '\r'; };
    auto skipLineBreak = [&] {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        ++i;
        ++line;
    };
    while (i < text.size() && records.size() < limit) {
        if (ticker)
            ticker->At(i);
        CsvRow record;
        record.line = line;
        std::string cell;
        bool ended = false;
        while (!ended) {
            cell.clear();
            // A quoted cell; blanks before the quote are allowed.
            std::size_t k = i;
            while (k < text.size() && (text[k] == ' ') && separator != ' ')
                ++k;
            if (k < text.size() && text[k] == '"') {
                i = k + 1;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    if (lineBreakAt(i)) {
                        const bool crlf =
                            text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
                        cell += '\n';
                        i += crlf ? 2 : 1;
                        ++line;
                        continue;
                    }
                    cell += text[i++];
                }
                if (!closed)
                    record.unclosedQuote = true;
            }
            // Unquoted text, or what follows a closing quote up to the separator.
            while (i < text.size() && text[i] != separator && !lineBreakAt(i))
                cell += text[i++];
            record.cells.push_back(cell);
            if (i >= text.size()) {
                ended = true;
            } else if (text[i] == separator) {
                ++i;
            } else {
                skipLineBreak();
                ended = true;
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

// Cells up to the last one that holds something.
std::size_t UsedCells(const CsvRow& r) {
    std::size_t n = r.cells.size();
    while (n > 0 && Trim(r.cells[n - 1]).empty())
        --n;
    return n;
}

std::string Cell(const CsvRow& r, std::optional<std::size_t> c) {
    return c && *c < r.cells.size() ? std::string(Trim(r.cells[*c])) : std::string();
}

// Blanks folded and ASCII letters in lower case, to compare a key with an answer's text.
std::string Comparable(std::string_view text) {
    return AsciiLower(CleanText(text));
}

std::string LetterOf(std::size_t index) {
    return std::string(1, static_cast<char>('A' + index));
}

// The key as a letter ("b", "B)", "B."), a number from 1 to 5, or the text of one answer;
// `answers` are the row's cells for A..E (nullopt for an answer no column holds). The index,
// or nullopt with the reason in `why`.
std::optional<std::size_t> ResolveKey(std::string key,
                                      const std::array<std::optional<std::string>, 5>& answers,
                                      std::string& why) {
    if (key.empty()) {
        why = "no tiene respuesta correcta";
        return std::nullopt;
    }
    std::string bare = key;
    if (bare.size() == 2 && (bare[1] == ')' || bare[1] == '.'))
        bare.pop_back();
    std::optional<std::size_t> byPosition;
    if (bare.size() == 1) {
        const char c = bare[0];
        // A letter is the key's own form (our writer writes it): it names a position even when
        // an answer happens to say the same letter.
        if (const int answer = KeyLetterAnswer(static_cast<unsigned char>(c)); answer >= 0)
            return static_cast<std::size_t>(answer);
        if (c >= '1' && c <= '5')
            byPosition = static_cast<std::size_t>(c - '1');
    }
    std::vector<std::size_t> byText;
    for (std::size_t a = 0; a < 5; ++a)
        if (answers[a] && !answers[a]->empty() && Comparable(*answers[a]) == Comparable(key))
            byText.push_back(a);
    if (byPosition) {
        // "4" among the answers 2, 4, 6, 8 could be the fourth answer or the one saying 4.
        for (const std::size_t a : byText)
            if (a != *byPosition) {
                why = "la respuesta correcta \"" + key + "\" puede ser la respuesta " +
                      LetterOf(*byPosition) + " o la " + LetterOf(a) + ", que dice lo mismo";
                return std::nullopt;
            }
        return byPosition;
    }
    if (byText.size() == 1)
        return byText.front();
    why = byText.empty() ? "la respuesta correcta (\"" + key +
                               "\") no es una letra de la A a la E, un número del 1 al 5 ni el "
                               "texto de una de las respuestas"
                         : "la respuesta correcta (\"" + key + "\") coincide con varias respuestas";
    return std::nullopt;
}

bool IsKeyOfRow(const CsvRow& r, const CsvColumns& columns) {
    std::array<std::optional<std::string>, 5> answers;
    for (std::size_t a = 0; a < 5; ++a)
        if (columns.answers[a])
            answers[a] = Cell(r, columns.answers[a]);
    std::string why;
    return ResolveKey(Cell(r, columns.key), answers, why).has_value();
}

void ReadRow(ImportResult& result, const CsvRow& r, const CsvColumns& columns) {
    if (UsedCells(r) == 0)
        return;
    if (r.unclosedQuote) {
        Skip(result, r.line, "unas comillas no se cierran");
        return;
    }
    Candidate c;
    c.line = r.line;
    std::string key;
    std::array<std::optional<std::string>, 5> answers;
    if (columns.keyInLastCell) {
        const std::size_t used = UsedCells(r);
        c.text = Cell(r, 0);
        for (std::size_t k = 1; k + 1 < used && k <= 5; ++k)
            answers[k - 1] = Cell(r, k);
        for (std::size_t k = 1; k + 1 < used; ++k)
            c.answers.push_back(Cell(r, k));
        key = used >= 2 ? Cell(r, used - 1) : "";
    } else {
        c.text = Cell(r, columns.statement);
        std::size_t last = 0;
        for (std::size_t a = 0; a < 5; ++a) {
            if (columns.answers[a])
                answers[a] = Cell(r, columns.answers[a]);
            if (answers[a] && !answers[a]->empty())
                last = a + 1;
        }
        for (std::size_t a = 0; a < last; ++a)
            c.answers.push_back(answers[a].value_or(""));
        key = Cell(r, columns.key);
    }
    std::string why;
    const auto right = ResolveKey(key, answers, why);
    if (!right) {
        Skip(result, r.line, why);
        return;
    }
    if (*right >= c.answers.size() && c.answers.size() >= 4) {
        Skip(result, r.line,
             "la respuesta correcta (" + LetterOf(*right) +
                 (answers[*right] ? ") está vacía" : ") no es una de las respuestas"));
        return;
    }
    c.right = static_cast<int>(*right);
    // A key written as a lower-case letter is stored so, as older banks store it.
    c.lowerKey = key.size() == 1 && key[0] >= 'a' && key[0] <= 'e';
    Accept(result, c);
}

std::string CsvCell(std::string_view cp1252) {
    const std::string utf8 = StoredToUtf8(cp1252);
    const bool quote = utf8.find_first_of(";,\t\"\r\n") != std::string::npos ||
                       (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
    if (!quote)
        return utf8;
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

std::optional<char> FindCsvSeparator(std::string_view text) {
    std::optional<char> best;
    std::size_t bestRows = 0, bestCells = 0;
    for (const char separator : {';', ',', '\t'}) {
        std::map<std::size_t, std::size_t> counts;
        for (const CsvRow& r : ParseRows(text, separator, 50, nullptr))
            if (const std::size_t n = UsedCells(r); n > 0)
                ++counts[n];
        std::size_t rows = 0, cells = 0;
        for (const auto& [n, howMany] : counts)
            if (n >= 3 && (howMany > rows || (howMany == rows && n > cells))) {
                rows = howMany;
                cells = n;
            }
        if (rows > bestRows || (rows == bestRows && rows > 0 && cells > bestCells)) {
            best = separator;
            bestRows = rows;
            bestCells = cells;
        }
    }
    return best;
}

std::vector<CsvRow> ParseCsvRows(std::string_view text, char separator, std::size_t limit,
                                 const ImportProgress& progress) {
    ProgressTicker ticker(progress, text.size());
    return ParseRows(text, separator, limit, &ticker);
}

ImportResult ReadCsvRows(const std::vector<CsvRow>& rows, const CsvColumns& columns) {
    ImportResult result;
    result.format = QuestionFormat::Csv;
    if (!columns.keyInLastCell && (!columns.statement || !columns.key)) {
        result.refused = true;
        result.error = !columns.statement
                           ? "No se sabe qué columna tiene el enunciado de las preguntas."
                           : "No se sabe qué columna tiene la respuesta correcta.";
        return result;
    }
    std::size_t first = 0;
    if (!rows.empty() && !columns.keyInLastCell)
        first = columns.header.value_or(!IsKeyOfRow(rows.front(), columns)) ? 1 : 0;
    for (std::size_t k = first; k < rows.size(); ++k)
        ReadRow(result, rows[k], columns);
    return result;
}

ImportResult ReadCsv(std::string_view text, char separator, const CsvColumns& columns,
                     const ImportProgress& progress) {
    ProgressTicker ticker(progress, text.size());
    ImportResult result = ReadCsvRows(ParseRows(text, separator, SIZE_MAX, &ticker), columns);
    ticker.Finish();
    return result;
}

ImportResult ReadCsv(std::string_view text, const ImportProgress& progress) {
    const auto separator = FindCsvSeparator(text);
    if (!separator) {
        ImportResult result;
        result.format = QuestionFormat::Csv;
        result.refused = true;
        result.error = "El archivo no tiene columnas separadas por comas, puntos y comas o "
                       "tabuladores.";
        return result;
    }
    const CsvGuess guess = GuessCsvColumns(ParseRows(text, *separator, 100, nullptr));
    return ReadCsv(text, *separator, guess.columns, progress);
}

std::string WriteCsv(const std::vector<QuestionRecord>& questions) {
    // The byte order mark lets spreadsheets take the file for UTF-8; the semicolon is what
    // they expect where the decimal mark is a comma.
    std::string out = "\xEF\xBB\xBFpregunta;a;b;c;d;e;correcta\r\n";
    for (const QuestionRecord& q : questions) {
        out += CsvCell(q.text);
        const auto answers = StoredAnswers(q);
        for (std::size_t a = 0; a < 5; ++a) {
            out += ';';
            if (a < answers.size())
                out += CsvCell(answers[a]);
        }
        out += ';';
        const int key = KeyIndex(q);
        out +=
            static_cast<char>((key >= 0 && q.key.front() >= 'a' ? 'a' : 'A') + (key < 0 ? 0 : key));
        out += "\r\n";
    }
    return out;
}

} // namespace vexamo
