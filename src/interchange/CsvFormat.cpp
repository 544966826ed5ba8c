// CSV: one question a row (statement, four or five answers, the right letter), with an
// optional header row in Spanish or English. The separator is found among comma, semicolon and
// tab; quoting follows RFC 4180, so a quoted cell may hold separators, quotes ("") and line
// breaks.

#include "interchange/InterchangeParts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vexamo {

using namespace interchange;

namespace {

// One parsed row. line is the text line where the row starts, which a quoted line break in an
// earlier row pushes further down. unclosedQuote marks a quote that ran to the end of the text,
// and ReadRow skips such a row.
struct Record {
    int line = 0;
    std::vector<std::string> cells;
    bool unclosedQuote = false;
};

// Reads records from `text`; stops after `limit` records.
std::vector<Record> ParseRecords(std::string_view text, char separator, std::size_t limit,
                                 ProgressTicker* ticker = nullptr) {
    std::vector<Record> records;
    int line = 1;
    std::size_t i = 0;
    auto lineBreakAt = [&](std::size_t k) { return text[k] == '\n' || text[k] == '\r'; };
    auto skipLineBreak = [&] {
        // CRLF counts as one break, so Windows files do not gain an empty row after each line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };
    // Each pass reads one row. A text ending in a line break gives no empty last row, because the
    // loop stops once i reaches the end. An empty line in between gives a row of one empty cell,
    // which UsedCells counts as zero.
    while (i < text.size() && records.size() < limit) {
        if (ticker) ticker->At(i);
        Record record;
        record.line = line;
        std::string cell;
        bool ended = false;
        while (!ended) {
            cell.clear();
            // A quoted cell; blanks before the quote are allowed.
            std::size_t k = i;
            while (k < text.size() && (text[k] == ' ') && separator != ' ') ++k;
            // k only looks ahead. When no quote follows the blanks, i stays put and the blanks
            // remain part of the unquoted cell.
            if (k < text.size() && text[k] == '"') {
                i = k + 1;
                bool closed = false;
                while (i < text.size()) {
                    if (text[i] == '"') {
                        // A doubled quote inside quotes is one literal quote, so "a""b";c reads as
                        // the cells a"b and c.
                        if (i + 1 < text.size() && text[i + 1] == '"') {
                            cell += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        closed = true;
                        break;
                    }
                    // A line break inside quotes becomes a single \n whatever its form, and line
                    // still advances so later rows report their real line.
                    if (lineBreakAt(i)) {
                        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
                        cell += '\n';
                        i += crlf ? 2 : 1;
                        ++line;
                        continue;
                    }
                    cell += text[i++];
                }
                // Without a closing quote the loop above has consumed the rest of the text, so
                // this is the last row.
                if (!closed) record.unclosedQuote = true;
            }
            // Unquoted text, or what follows a closing quote up to the separator.
            while (i < text.size() && text[i] != separator && !lineBreakAt(i)) cell += text[i++];
            // Text after a closing quote is appended as it is, so "ab"x gives abx. The cell is
            // stored untrimmed, and Cell trims it later.
            record.cells.push_back(cell);
            // A separator leaves the row open for another cell, so a trailing separator adds an
            // empty last cell.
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
std::size_t UsedCells(const Record& r) {
    // Trailing cells that trim to nothing are dropped: the cells x, empty and blank count as 1,
    // and a blank row counts as 0.
    std::size_t n = r.cells.size();
    while (n > 0 && Trim(r.cells[n - 1]).empty()) --n;
    return n;
}

// The separator whose rows agree best on a count of at least three cells.
std::optional<char> FindSeparator(std::string_view text) {
    std::optional<char> best;
    std::size_t bestRows = 0, bestCells = 0;
    // Only the first 50 rows read with each separator are sampled. Within a separator, the most
    // frequent used-cell count of three or more wins, and the larger count breaks ties. Between
    // separators, more agreeing rows win, then more cells, then the earlier of semicolon, comma
    // and tab. For example, semicolon giving 6 cells on 8 rows beats comma giving 7 cells on 3
    // rows. If no separator gives a count of three or more, the result is empty.
    for (const char separator : {';', ',', '\t'}) {
        std::map<std::size_t, std::size_t> counts;
        for (const Record& r : ParseRecords(text, separator, 50))
            if (const std::size_t n = UsedCells(r); n > 0) ++counts[n];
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

// Columns named by a header row.
struct Columns {
    std::size_t statement = 0;
    // One optional column per answer letter a to e; a letter that no header names stays empty.
    std::array<std::optional<std::size_t>, 5> answers;
    std::size_t letter = 0;
};

// Names are trimmed and compared lowercased, and a later column with the same name replaces an
// earlier one. Without both a statement column and a right-letter column the row is not a header,
// and the caller reads it as data.
std::optional<Columns> HeaderColumns(const Record& header) {
    Columns columns;
    bool statement = false, letter = false;
    for (std::size_t c = 0; c < header.cells.size(); ++c) {
        const std::string name = AsciiLower(Trim(header.cells[c]));
        if (name == "pregunta" || name == "question" || name == "enunciado") {
            columns.statement = c;
            statement = true;
        } else if (name == "correcta" || name == "answer" || name == "respuesta correcta" ||
                   name == "correct" || name == "solucion" || name == "soluci\xC3\xB3n") {
            columns.letter = c;
            letter = true;
        } else if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'e') {
            columns.answers[static_cast<std::size_t>(name[0] - 'a')] = c;
        }
    }
    if (!statement || !letter) return std::nullopt;
    return columns;
}

// A missing cell reads as empty, so short rows need no bounds checks.
std::string Cell(const Record& r, std::size_t c) {
    return c < r.cells.size() ? std::string(Trim(r.cells[c])) : std::string();
}

void ReadRow(ImportResult& result, const Record& r, const std::optional<Columns>& columns) {
    // Rows with nothing in them are dropped without being reported as skipped.
    if (UsedCells(r) == 0) return;
    if (r.unclosedQuote) {
        Skip(result, r.line, "unas comillas no se cierran");
        return;
    }
    Candidate c;
    c.line = r.line;
    std::string letter;
    if (columns) {
        c.text = Cell(r, columns->statement);
        // Answers run up to the last named column that holds text, and earlier gaps stay as empty
        // answers. For example, columns a, b and d filled with c empty or unnamed give four
        // answers, the third of them empty.
        std::size_t last = 0;
        for (std::size_t a = 0; a < 5; ++a)
            if (columns->answers[a] && !Cell(r, *columns->answers[a]).empty()) last = a + 1;
        for (std::size_t a = 0; a < last; ++a)
            c.answers.push_back(columns->answers[a] ? Cell(r, *columns->answers[a]) : "");
        letter = Cell(r, columns->letter);
    } else {
        // Without a header, the first cell is the statement, the last used cell is the letter and
        // the cells between are the answers: six used cells give four answers.
        const std::size_t used = UsedCells(r);
        c.text = Cell(r, 0);
        for (std::size_t k = 1; k + 1 < used; ++k) c.answers.push_back(Cell(r, k));
        // A row with a single used cell has no letter and is skipped below.
        letter = used >= 2 ? Cell(r, used - 1) : "";
    }
    if (letter.size() != 1 || !((letter[0] >= 'A' && letter[0] <= 'E') ||
                                (letter[0] >= 'a' && letter[0] <= 'e'))) {
        Skip(result, r.line,
             "la columna de la respuesta correcta no tiene una letra de la A a la E (\"" + letter +
                 "\")");
        return;
    }
    // Setting bit 0x20 lowercases A to E, so both cases map to 0 to 4; lowerKey records which case
    // the file used.
    c.right = (letter[0] | 0x20) - 'a';
    c.lowerKey = letter[0] >= 'a';
    // Only rows with four or more answers are checked here; rows with fewer go to Accept whatever
    // the letter.
    if (static_cast<std::size_t>(c.right) >= c.answers.size() && c.answers.size() >= 4) {
        Skip(result, r.line,
             "la letra de la respuesta correcta (" + std::string(1, static_cast<char>(letter[0] & ~0x20)) +
                 ") no es una de las respuestas");
        return;
    }
    Accept(result, c);
}

// The text is converted to UTF-8 and quoted when it holds any of the three separators, a quote or
// a line break, or when it starts or ends with a blank. Quotes inside are doubled.
std::string CsvCell(std::string_view cp1252) {
    const std::string utf8 = StoredToUtf8(cp1252);
    const bool quote = utf8.find_first_of(";,\t\"\r\n") != std::string::npos ||
                       (!utf8.empty() && (utf8.front() == ' ' || utf8.back() == ' '));
    if (!quote) return utf8;
    std::string out = "\"";
    for (const char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

} // namespace

ImportResult ReadCsv(std::string_view text, const ImportProgress& progress) {
    ImportResult result;
    result.format = QuestionFormat::Csv;
    // Separator detection runs first on a sample, and a text with no consistent rows of three or
    // more cells is refused before the full parse.
    const auto separator = FindSeparator(text);
    if (!separator) {
        result.refused = true;
        result.error = "El archivo no tiene columnas separadas por comas, puntos y comas o "
                       "tabuladores.";
        return result;
    }
    ProgressTicker ticker(progress, text.size());
    // SIZE_MAX lifts the row limit, and the ticker reports progress by byte offset.
    const std::vector<Record> records = ParseRecords(text, *separator, SIZE_MAX, &ticker);
    std::optional<Columns> columns;
    std::size_t first = 0;
    // Only the first row can be a header. If it does not name the needed columns, every row, the
    // first included, is read by position.
    if (!records.empty()) columns = HeaderColumns(records.front());
    if (columns) first = 1;
    for (std::size_t k = first; k < records.size(); ++k) ReadRow(result, records[k], columns);
    ticker.Finish();
    return result;
}

std::string WriteCsv(const std::vector<QuestionTexts>& questions) {
    // The byte order mark lets spreadsheets take the file for UTF-8; the semicolon is what
    // they expect where the decimal mark is a comma.
    std::string out = "\xEF\xBB\xBFpregunta;a;b;c;d;e;correcta\r\n";
    for (const QuestionTexts& q : questions) {
        out += CsvCell(q.question);
        const auto answers = StoredAnswers(q);
        // Five answer cells are always written, empty past the stored answers, so every row has
        // seven cells.
        for (std::size_t a = 0; a < 5; ++a) {
            out += ';';
            if (a < answers.size()) out += CsvCell(answers[a]);
        }
        out += ';';
        const int key = KeyIndex(q);
        // The letter keeps the case of the stored key letter: key 2 with stored letter c writes c,
        // and with C writes C.
        out += static_cast<char>((key >= 0 && q.letter.front() >= 'a' ? 'a' : 'A') +
                                 (key < 0 ? 0 : key));
        out += "\r\n";
    }
    return out;
}

} // namespace vexamo
