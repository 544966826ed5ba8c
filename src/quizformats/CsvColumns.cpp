// Guessing what a spreadsheet's columns hold. Titles are compared as bare words: accents,
// case and everything but letters and digits dropped, so "Opción A", "OPCION_A" and
// "opcion-a" are the same word "opciona". Without titles, or where the titles leave a role
// open, the layouts that could be meant are tried on the first rows and the one that reads
// the most questions is proposed.

#include "quizformats/CsvColumns.h"
#include "quizformats/InterchangeParts.h"

#include "platform/Cp1252.h"
#include "platform/Files.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace vexamo {

using namespace interchange;

namespace {

// ASCII letters for the Windows-1252 letters 0xC0-0xFF; '-' for the signs that are no letter.
constexpr std::string_view kFoldedLatin1 = "aaaaaa-ceeeeiiiidnooooo-ouuuuy-s"
                                           "aaaaaa-ceeeeiiiidnooooo-ouuuuy-y";

// A title as a bare lower-case word of ASCII letters and digits.
std::string BareWord(std::string_view utf8) {
    // Each character is first turned into one Windows-1252 byte, so an accented letter is a single
    // byte that the table folds when it is 0xC0 or above. Bytes 0x80-0xBF, '-' entries of the
    // table, ASCII signs and blanks all drop out. Example: "OPCION_B" gives "opcionb" and "Alt. 3"
    // gives "alt3".
    std::string out;
    for (const char c : Utf8ToCp1252(utf8)) {
        const auto b = static_cast<unsigned char>(c);
        char folded = '-';
        if (b >= 0xC0)
            folded = kFoldedLatin1[b - 0xC0];
        else if (b < 0x80)
            folded = static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
        if ((folded >= 'a' && folded <= 'z') || (folded >= '0' && folded <= '9'))
            out += folded;
    }
    return out;
}

// These are compared whole against BareWord output, so every entry must be lower-case ASCII
// letters and digits only. Statement words are checked before key words, so a word in both lists
// would count as the statement.
constexpr std::string_view kStatementWords[] = {
    "enunciado",     "pregunta",        "question",
    "statement",     "questiontext",    "textodelapregunta",
    "textopregunta", "textodepregunta", "enunciadodelapregunta",
    "stem",          "texto",           "text"};
// "respuesta" alone names the key here, while "respuesta" followed by one mark ("respuestab")
// names an answer through kAnswerWords, because an exact match is needed before the beginnings are
// tried.
constexpr std::string_view kKeyWords[] = {
    "correcta",   "respuestacorrecta", "solucion",      "clave",       "answer",
    "key",        "correct",           "correctanswer", "rightanswer", "respuesta",
    "solution",   "opcioncorrecta",    "correctoption", "answerkey",   "letracorrecta",
    "respuestaok"};
// Titles that begin so name the key whatever follows ("Respuesta correcta (letra)").
constexpr std::string_view kKeyBeginnings[] = {
    "respuestacorrecta", "opcioncorrecta", "correctanswer", "rightanswer", "solucion", "solution"};
// A word that, with a letter or number beside it, names an answer.
constexpr std::string_view kAnswerWords[] = {"opcion", "respuesta", "alternativa", "option",
                                             "answer", "choice",    "alternative", "alt",
                                             "resp",   "opc",       "op"};

enum class Role { None, Statement, Answer, Key };

// answer is the 0-based answer index (0 for A) and means something only when role is Answer.
struct TitleRole {
    Role role = Role::None;
    std::size_t answer = 0;
};

// 0..4 for "a".."e" or "1".."5".
std::optional<std::size_t> AnswerMark(std::string_view mark) {
    // Only a single character counts, so "10" or "a1" are no mark. A letter and a digit can give
    // the same index: "c" and "3" both give 2.
    if (mark.size() != 1)
        return std::nullopt;
    if (mark[0] >= 'a' && mark[0] <= 'e')
        return static_cast<std::size_t>(mark[0] - 'a');
    if (mark[0] >= '1' && mark[0] <= '5')
        return static_cast<std::size_t>(mark[0] - '1');
    return std::nullopt;
}

// The order of the checks settles overlaps: exact statement words, exact key words, key
// beginnings, a lone letter a-e, then an answer word followed by exactly one mark. Example:
// "Respuesta correcta (letra)" folds to "respuestacorrectaletra", which matches no exact word but
// begins with "respuestacorrecta", so it is the key; "Alternativa 3" folds to "alternativa3", 12
// letters = 11 + 1, and mark "3" gives answer index 2.
TitleRole RoleOfTitle(std::string_view title) {
    const std::string word = BareWord(title);
    if (word.empty())
        return {};
    for (const auto w : kStatementWords)
        if (word == w)
            return {Role::Statement};
    for (const auto w : kKeyWords)
        if (word == w)
            return {Role::Key};
    for (const auto w : kKeyBeginnings)
        if (StartsWith(word, w))
            return {Role::Key};
    // Only a lone letter a-e is taken as an answer title here; a lone digit such as "1" gets
    // Role::None.
    if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'e')
        return {Role::Answer, static_cast<std::size_t>(word[0] - 'a')};
    for (const auto w : kAnswerWords) {
        // The length test keeps out words such as "options" or "answer10". "opcionb" is tried
        // against "op" and "opc" too, but only "opcion" leaves exactly one character after it.
        if (word.size() != w.size() + 1 || !StartsWith(word, w))
            continue;
        if (const auto mark = AnswerMark(std::string_view(word).substr(w.size())))
            return {Role::Answer, *mark};
    }
    return {};
}

// The columns the titles name for each role, in order.
struct TitleRoles {
    std::vector<std::size_t> statements, keys;
    std::array<std::vector<std::size_t>, 5> answers;
    bool any = false;
};

TitleRoles RolesOfTitles(const std::vector<std::string>& titles) {
    TitleRoles roles;
    // Columns are gathered left to right, so front() of each list is the leftmost candidate. A
    // second column naming the same role is appended rather than replacing the first, which leaves
    // the duplicate for DoubtOfTitles to report.
    for (std::size_t c = 0; c < titles.size(); ++c) {
        const TitleRole r = RoleOfTitle(titles[c]);
        if (r.role == Role::Statement)
            roles.statements.push_back(c);
        if (r.role == Role::Key)
            roles.keys.push_back(c);
        if (r.role == Role::Answer)
            roles.answers[r.answer].push_back(c);
    }
    // Lone letters are also what the cells of a row of data may hold: titles name the
    // statement or the key.
    roles.any = !roles.statements.empty() || !roles.keys.empty();
    return roles;
}

std::string QuotedTitles(const std::vector<std::string>& titles,
                         const std::vector<std::size_t>& columns) {
    std::string out;
    // Titles are trimmed and quoted, with commas between them and the Spanish " y " before the
    // last. Example: three columns titled A, B and C give "\"A\", \"B\" y \"C\"".
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (k > 0)
            out += k + 1 == columns.size() ? " y " : ", ";
        out += "\"" + std::string(Trim(titles[columns[k]])) + "\"";
    }
    return out;
}

// What the titles leave open, in Spanish; empty when they say it all.
std::string DoubtOfTitles(const TitleRoles& roles, const std::vector<std::string>& titles) {
    // Only the first doubt found is returned, in a fixed order: no known title, then the statement
    // count, the key count, then answers A to E. A-D must each have exactly one column, but E may
    // be absent because the empty test stops at a < 4. Example: one statement, one key and answers
    // A, B and D give "no hay columna para la respuesta C".
    if (!roles.any)
        return "la primera fila no tiene títulos de columnas conocidos";
    if (roles.statements.size() > 1)
        return "hay varias columnas que pueden ser el enunciado: " +
               QuotedTitles(titles, roles.statements);
    if (roles.statements.empty())
        return "ninguna columna se llama como el enunciado";
    if (roles.keys.size() > 1)
        return "hay varias columnas que pueden ser la respuesta correcta: " +
               QuotedTitles(titles, roles.keys);
    if (roles.keys.empty())
        return "ninguna columna se llama como la respuesta correcta";
    for (std::size_t a = 0; a < 5; ++a) {
        if (roles.answers[a].size() > 1)
            return "hay varias columnas para la respuesta " + std::string(1, char('A' + a)) + ": " +
                   QuotedTitles(titles, roles.answers[a]);
        if (a < 4 && roles.answers[a].empty())
            return "no hay columna para la respuesta " + std::string(1, char('A' + a));
    }
    return {};
}

CsvColumns ColumnsOfTitles(const TitleRoles& roles) {
    // The leftmost column is taken for each named role and header is set to true even when roles
    // are duplicated or missing; GuessCsvColumns over rows then settles the roles left open.
    CsvColumns columns;
    columns.header = true;
    if (!roles.statements.empty())
        columns.statement = roles.statements.front();
    if (!roles.keys.empty())
        columns.key = roles.keys.front();
    for (std::size_t a = 0; a < 5; ++a)
        if (!roles.answers[a].empty())
            columns.answers[a] = roles.answers[a].front();
    return columns;
}

// How well a layout reads some rows: the questions it reads, and on a tie the longer
// statements (an id or a topic reads as a statement too, but a short one).
struct Score {
    // The defaulted <=> compares members in order, so questions decide and statementLength counts
    // only on a tie.
    std::size_t questions = 0;
    std::size_t statementLength = 0;
    auto operator<=>(const Score&) const = default;
};

Score Readable(const std::vector<CsvRow>& rows, CsvColumns columns) {
    // columns is a copy, so forcing header off here leaves the caller's layout unchanged. The
    // sample is read wholly as data, since any title row was left out when it was built. A refused
    // read scores zero.
    columns.header = false;
    const ImportResult result = ReadCsvRows(rows, columns);
    Score score;
    if (result.refused)
        return score;
    score.questions = result.questions.size();
    for (const ImportedQuestion& q : result.questions)
        score.statementLength += q.record.text.size();
    return score;
}

// This is the largest cell count of any row, or 0 for no rows; candidate column indexes run below
// it.
std::size_t WidestRow(const std::vector<CsvRow>& rows) {
    std::size_t widest = 0;
    for (const CsvRow& r : rows)
        widest = std::max(widest, r.cells.size());
    return widest;
}

// Columns no role takes yet.
std::vector<std::size_t> FreeColumns(const CsvColumns& columns, std::size_t widest) {
    std::vector<std::size_t> free;
    // An unset optional never equals c, so unset roles take no column. The result is in ascending
    // order.
    for (std::size_t c = 0; c < widest; ++c)
        if (columns.statement != c && columns.key != c &&
            std::find(columns.answers.begin(), columns.answers.end(), c) == columns.answers.end())
            free.push_back(c);
    return free;
}

// Puts in `role` the one of `choices` that reads the rows best; the column it holds already
// stays unless another reads them better.
void BestOf(const std::vector<CsvRow>& rows, CsvColumns& columns,
            std::optional<std::size_t> CsvColumns::*role, const std::vector<std::size_t>& choices) {
    // When the role already holds a column, best starts from its score and a candidate must score
    // strictly higher to replace it. When the role is empty, the !(columns.*role) test takes the
    // first candidate whatever its score, and later ones must beat it. On a tie the earlier
    // candidate stays, and with no choices an unset role stays unset.
    Score best = columns.*role ? Readable(rows, columns) : Score{};
    for (const std::size_t c : choices) {
        CsvColumns trial = columns;
        trial.*role = c;
        if (const Score score = Readable(rows, trial); score > best || !(columns.*role)) {
            columns.*role = c;
            best = score;
        }
    }
}

// Without titles: a statement column, four or five answer columns after it and a key column
// elsewhere; or each row's first and last filled cells. The layout reading the most rows wins.
CsvColumns LayoutOfRows(const std::vector<CsvRow>& rows) {
    // The default layout is kept only when no trial reads a single question: statement 0, answers
    // from column 1 while a column is left for the key, and the key in the last column. Example:
    // widest 6 gives A-D in columns 1-4 and the key in 5; widest 3 gives only A in column 1 and
    // the key in 2.
    const std::size_t widest = WidestRow(rows);
    CsvColumns best;
    best.header = false;
    best.statement = 0;
    for (std::size_t a = 0; a < 4 && a + 2 < widest; ++a)
        best.answers[a] = a + 1;
    if (widest > 0)
        best.key = widest - 1;
    Score bestScore;
    // Statement and key positions are tried only among the first 24 columns (or fewer), so a wide
    // sheet costs at most 24 × 2 × 24 reads of the sample. Answer columns may still lie beyond
    // that limit, up to widest.
    constexpr std::size_t kWidestSearched = 24;
    const std::size_t searched = std::min(widest, kWidestSearched);
    for (std::size_t s = 0; s < searched; ++s)
        for (const std::size_t answers : {std::size_t{4}, std::size_t{5}}) {
            // The last answer column s + answers must lie below widest. The key may then still
            // find no column outside the block: with widest 6, s 0 and five answers, every k from
            // 0 to 5 is skipped.
            if (s + answers >= widest)
                continue;
            // From the right: on a tie the key is after the answers, where it usually is.
            for (std::size_t k = searched; k-- > 0;) {
                // A k from s to s + answers would fall on the statement or on an answer column.
                if (k >= s && k <= s + answers)
                    continue;
                CsvColumns trial;
                trial.header = false;
                trial.statement = s;
                trial.key = k;
                for (std::size_t a = 0; a < answers; ++a)
                    trial.answers[a] = s + 1 + a;
                // The comparison is strict, so on equal scores the earliest trial is kept: the
                // lower statement column and four answers before five.
                if (const Score score = Readable(rows, trial); score > bestScore) {
                    best = trial;
                    bestScore = score;
                }
            }
        }
    CsvColumns ragged;
    ragged.header = false;
    ragged.keyInLastCell = true;
    // Rows of different lengths that read as well by their last cells were written so.
    std::size_t shortest = SIZE_MAX, longest = 0;
    // used counts cells up to the last non-blank one, so trailing empty cells do not make a row
    // look longer; blank rows are left out of both bounds.
    for (const CsvRow& r : rows) {
        std::size_t used = r.cells.size();
        while (used > 0 && Trim(r.cells[used - 1]).empty())
            --used;
        if (used == 0)
            continue;
        shortest = std::min(shortest, used);
        longest = std::max(longest, used);
    }
    const std::size_t byLastCells = Readable(rows, ragged).questions;
    // The ragged layout wins when it reads strictly more questions, or as many (at least one) when
    // the filled lengths differ. Example: rows filled to 6 and 7 cells that both read 30 questions
    // choose ragged, while rows all filled to 6 keep the fixed layout on the tie. With no rows,
    // shortest stays SIZE_MAX and never beats longest.
    if (byLastCells > bestScore.questions ||
        (byLastCells > 0 && byLastCells == bestScore.questions && shortest < longest))
        return ragged;
    return best;
}

std::optional<std::size_t> Number(std::string_view text) {
    std::size_t value = 0;
    // Only a whole string of decimal digits passes: an empty string, signs, trailing text and
    // values beyond size_t's range all fail.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

const char* SeparatorName(char separator) {
    // Any separator other than tab and ',' is written as ";", the same fallback Find uses when it
    // reads the name back.
    return separator == '\t' ? "tab" : separator == ',' ? "," : ";";
}
// These names are stored in the memory file; Find maps any name other than the first two back to
// Automatic.
const char* EncodingName(CsvEncoding encoding) {
    switch (encoding) {
    case CsvEncoding::Utf8:
        return "utf-8";
    case CsvEncoding::Windows1252:
        return "windows-1252";
    case CsvEncoding::Automatic:
        break;
    }
    return "auto";
}

// A row of titles as one line of the memory file: control characters as blanks.
std::string MemoryCells(const std::vector<std::string>& titles) {
    // Each title is preceded by a tab, so the result begins with a tab and can be compared with a
    // memory line from its third tab on. Control characters become blanks, so a tab or line break
    // inside a title cannot split the line. Example: {"Pregunta", "A"} gives "\tPregunta\tA".
    std::string out;
    for (const std::string& t : titles) {
        out += '\t';
        for (const char c : t)
            out += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    }
    return out;
}

} // namespace

CsvGuess GuessCsvColumns(const std::vector<std::string>& titles) {
    // certain is true exactly when DoubtOfTitles finds nothing to ask. Without a known statement
    // or key title, header is false and no column is set, so the rows must supply the whole
    // layout.
    const TitleRoles roles = RolesOfTitles(titles);
    CsvGuess guess;
    guess.why = DoubtOfTitles(roles, titles);
    guess.certain = guess.why.empty();
    if (roles.any)
        guess.columns = ColumnsOfTitles(roles);
    else
        guess.columns.header = false;
    return guess;
}

CsvGuess GuessCsvColumns(const std::vector<CsvRow>& rows) {
    // No rows give an empty guess that is not certain, with its reason.
    if (rows.empty())
        return {{}, false, "el archivo no tiene filas"};
    CsvGuess guess = GuessCsvColumns(rows.front().cells);
    std::vector<CsvRow> sample;
    constexpr std::size_t kSampleRows = 40;
    // The title verdict decides whether the sample starts at row 1 or row 0. Up to 40 rows are
    // taken, and rows with an unclosed quote are skipped. An unset header compares unequal to
    // true.
    for (std::size_t k = guess.columns.header == true ? 1 : 0;
         k < rows.size() && sample.size() < kSampleRows; ++k)
        if (!rows[k].unclosedQuote)
            sample.push_back(rows[k]);
    if (guess.certain)
        return guess;
    // header differs from true only when no statement or key title was found, so the layout then
    // comes from the rows alone.
    if (guess.columns.header != true) {
        guess.columns = LayoutOfRows(sample);
        return guess;
    }
    // Titles that leave a role open: the rows settle it among the columns it could be.
    const TitleRoles roles = RolesOfTitles(rows.front().cells);
    const std::size_t widest = WidestRow(rows);
    // columns refers into guess, so BestOf changes the returned guess directly; certain stays
    // false and why keeps the title doubt.
    CsvColumns& columns = guess.columns;
    // A missing key first, so that the rows can tell the statement candidates apart.
    if (roles.keys.empty())
        BestOf(sample, columns, &CsvColumns::key, FreeColumns(columns, widest));
    // The statement is chosen among the titled candidates when several titles name it, and among
    // the free columns when none does. Competing key titles are settled after the statement.
    if (roles.statements.size() != 1)
        BestOf(sample, columns, &CsvColumns::statement,
               roles.statements.empty() ? FreeColumns(columns, widest) : roles.statements);
    if (roles.keys.size() > 1)
        BestOf(sample, columns, &CsvColumns::key, roles.keys);
    return guess;
}

std::optional<CsvColumns> ParseCsvColumnsSpec(std::string_view spec, std::string* error) {
    // The reason is written only when error is non-null, and nullopt is returned, so each early
    // exit is a single return fail(...).
    auto fail = [error](std::string why) -> std::optional<CsvColumns> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    CsvColumns columns;
    std::vector<std::pair<std::size_t, std::string>> used; // column, name
    bool any = false;
    std::size_t start = 0;
    // start moves past each comma and reaches spec.size() + 1 only after the last piece, so the
    // final item is read. Empty pieces, as in "a=1,,b=2" or after a trailing comma, are skipped.
    // An empty spec yields no item and fails below.
    while (start <= spec.size()) {
        std::size_t end = spec.find(',', start);
        if (end == std::string_view::npos)
            end = spec.size();
        const std::string_view item = Trim(spec.substr(start, end - start));
        start = end + 1;
        if (item.empty())
            continue;
        any = true;
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            return fail("\"" + std::string(item) +
                        "\" no tiene la forma nombre=número (por ejemplo, a=4).");
        const std::string name(Trim(item.substr(0, equals)));
        const std::string_view value = Trim(item.substr(equals + 1));
        const std::string word = BareWord(name);
        // Names and header values are folded with BareWord, so "Enunciado" and "ENUNCIADO" match
        // alike. A header item sets any but takes no column.
        if (word == "header" || word == "titulos" || word == "encabezado") {
            const std::string yes = BareWord(value);
            if (yes == "yes" || yes == "si" || yes == "1")
                columns.header = true;
            else if (yes == "no" || yes == "0")
                columns.header = false;
            else
                return fail("\"" + name + "\" admite yes o no, no \"" + std::string(value) + "\".");
            continue;
        }
        // target points at the optional to fill; an answer is named only by a single letter a-e.
        std::optional<std::size_t>* target = nullptr;
        if (word == "statement" || word == "enunciado" || word == "pregunta" || word == "question")
            target = &columns.statement;
        else if (word == "key" || word == "correcta" || word == "clave" || word == "answer" ||
                 word == "solucion")
            target = &columns.key;
        else if (word.size() == 1 && word[0] >= 'a' && word[0] <= 'e')
            target = &columns.answers[static_cast<std::size_t>(word[0] - 'a')];
        if (!target)
            return fail("No se conoce la columna \"" + name +
                        "\": usa statement (o enunciado), a, b, c, d, e y key (o correcta).");
        const auto number = Number(value);
        // Numbers are 1-based and limited to 1..10000, then stored from 0. Example: "a=4" sets
        // answers[0] to 3.
        if (!number || *number < 1 || *number > 10000)
            return fail("El número de columna de \"" + name + "\" (\"" + std::string(value) +
                        "\") no vale: las columnas se cuentan desde 1.");
        if (*target)
            return fail("La columna \"" + name + "\" se ha indicado dos veces.");
        // used records each column taken so far with the name given for it, so two roles on one
        // column are refused with both names.
        for (const auto& [column, other] : used)
            if (column == *number - 1)
                return fail("La columna " + std::to_string(*number) + " se ha indicado para \"" +
                            other + "\" y para \"" + name + "\".");
        *target = *number - 1;
        used.emplace_back(*number - 1, name);
    }
    if (!any)
        return fail("No se ha indicado ninguna columna.");
    // A statement, a key and answers a-d are required; e and header may be left unset.
    if (!columns.statement)
        return fail("Falta la columna del enunciado (statement=número).");
    if (!columns.key)
        return fail("Falta la columna de la respuesta correcta (key=número).");
    for (std::size_t a = 0; a < 4; ++a)
        if (!columns.answers[a])
            return fail("Falta la columna de la respuesta " + std::string(1, char('a' + a)) +
                        ": hacen falta al menos a, b, c y d.");
    return columns;
}

std::string CsvColumnsSpec(const CsvColumns& columns) {
    // Unset roles and an unset header are skipped, and numbers are written from 1. Example:
    // statement 1, answers 3-6, key 7 and header true give
    // "statement=2,a=4,b=5,c=6,d=7,key=8,header=yes".
    std::string out;
    auto add = [&out](const std::string& name, std::optional<std::size_t> column) {
        if (!column)
            return;
        if (!out.empty())
            out += ',';
        out += name + "=" + std::to_string(*column + 1);
    };
    add("statement", columns.statement);
    for (std::size_t a = 0; a < 5; ++a)
        add(std::string(1, char('a' + a)), columns.answers[a]);
    add("key", columns.key);
    if (columns.header)
        out += std::string(out.empty() ? "" : ",") + "header=" + (*columns.header ? "yes" : "no");
    return out;
}

std::optional<std::string> DecodeCsvText(std::string_view bytes, CsvEncoding encoding,
                                         std::string* why) {
    // Automatic hands the whole job to DecodeText, so the blank-text check below covers only the
    // two explicit encodings.
    if (encoding == CsvEncoding::Automatic)
        return DecodeText(bytes, why);
    std::string text;
    if (encoding == CsvEncoding::Windows1252) {
        text = Cp1252ToUtf8(bytes);
    } else {
        // A UTF-8 byte order mark is removed only when UTF-8 is chosen, not for Windows-1252.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        // Each sequence that is not UTF-8 becomes U+FFFD, byte by byte.
        for (std::size_t i = 0; i < bytes.size();) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            // The lead byte gives the length. Continuation bytes 0x80-0xBF, 0xC0, 0xC1 and
            // anything above 0xF4 give 0 and are invalid.
            const std::size_t length = b < 0x80                 ? 1
                                       : b >= 0xC2 && b <= 0xDF ? 2
                                       : b >= 0xE0 && b <= 0xEF ? 3
                                       : b >= 0xF0 && b <= 0xF4 ? 4
                                                                : 0;
            bool valid = length > 0 && i + length <= bytes.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
            if (valid && length > 1) {
                // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
                const auto second = static_cast<unsigned char>(bytes[i + 1]);
                valid = !(b == 0xE0 && second < 0xA0) && !(b == 0xED && second >= 0xA0) &&
                        !(b == 0xF0 && second < 0x90) && !(b == 0xF4 && second >= 0x90);
            }
            // Only the first byte of a bad sequence is replaced, and scanning resumes at the next
            // byte. Example: E2 82 'x' fails at 'x' and becomes U+FFFD, U+FFFD, 'x', since 82
            // alone has length 0.
            if (!valid) {
                text += "\xEF\xBF\xBD";
                ++i;
                continue;
            }
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    // Text that is blank after trimming counts as empty and gives nullopt with a Spanish reason.
    if (Trim(text).empty()) {
        if (why)
            *why = "El archivo está vacío.";
        return std::nullopt;
    }
    return text;
}

std::optional<CsvFileGuess> GuessCsvFile(std::string_view bytes, std::string_view fileName) {
    // The guess always decodes by automatic detection, whatever encoding is chosen later.
    const auto text = DecodeText(bytes);
    if (!text)
        return std::nullopt;
    std::string extension;
    // The extension is taken only when no '/' follows the last dot, so a dot in a folder name does
    // not count; it is lower-cased for DetectFormat.
    if (const std::size_t dot = fileName.rfind('.');
        dot != std::string_view::npos && fileName.find('/', dot) == std::string_view::npos)
        extension = AsciiLower(fileName.substr(dot + 1));
    if (DetectFormat(*text, extension) != QuestionFormat::Csv)
        return std::nullopt;
    const auto separator = FindCsvSeparator(*text);
    if (!separator)
        return std::nullopt;
    // Only the first 100 rows are parsed for the guess, and GuessCsvColumns samples at most 40 of
    // them.
    constexpr std::size_t kGuessRows = 100;
    const std::vector<CsvRow> rows = ParseCsvRows(*text, *separator, kGuessRows);
    CsvFileGuess file;
    // titles hold the first row's cells even when the guess finds no header.
    if (!rows.empty())
        file.titles = rows.front().cells;
    file.guess = GuessCsvColumns(rows);
    file.choice.separator = *separator;
    // The proposed choice keeps CsvChoice's default encoding, Automatic.
    file.choice.columns = file.guess.columns;
    return file;
}

ImportResult ReadCsvFile(std::string_view bytes, const CsvChoice& choice,
                         const ImportProgress& progress) {
    std::string why;
    // Text that cannot be decoded comes back as a refused CSV result carrying the reason, rather
    // than as an absent result.
    const auto text = DecodeCsvText(bytes, choice.encoding, &why);
    if (!text) {
        ImportResult result;
        result.format = QuestionFormat::Csv;
        result.refused = true;
        result.error = why;
        return result;
    }
    return ReadCsv(*text, choice.separator, choice.columns, progress);
}

std::optional<CsvChoice> CsvColumnMemory::Find(const std::vector<std::string>& titles) const {
    const auto content = ReadWholeFile(file_);
    // A file that cannot be read, or an empty row of titles, gives nullopt.
    if (!content || titles.empty())
        return std::nullopt;
    const std::string wanted = MemoryCells(titles);
    // Lines are scanned from the top, and Remember writes the newest first, so the latest choice
    // for these titles is found first.
    for (const TextLine& line : SplitLines(*content)) {
        // spec, separator, encoding, then the titles
        const std::string_view text = line.text;
        // The three tab positions split off spec, separator and encoding; the text from the third
        // tab on must equal MemoryCells(titles) exactly, leading tab included.
        std::size_t tabs[3];
        std::size_t at = 0;
        bool complete = true;
        for (std::size_t& t : tabs) {
            t = text.find('\t', at);
            if (t == std::string_view::npos) {
                complete = false;
                break;
            }
            at = t + 1;
        }
        if (!complete || text.substr(tabs[2]) != wanted)
            continue;
        CsvChoice choice;
        const auto columns = ParseCsvColumnsSpec(text.substr(0, tabs[0]));
        // A line whose spec no longer parses is skipped, and the search goes on to older lines.
        if (!columns)
            continue;
        choice.columns = *columns;
        const std::string_view separator = text.substr(tabs[0] + 1, tabs[1] - tabs[0] - 1);
        // Names other than "tab" and "," fall back to ';', just as unknown encodings fall back to
        // Automatic.
        choice.separator = separator == "tab" ? '\t' : separator == "," ? ',' : ';';
        const std::string_view encoding = text.substr(tabs[1] + 1, tabs[2] - tabs[1] - 1);
        choice.encoding = encoding == "utf-8"          ? CsvEncoding::Utf8
                          : encoding == "windows-1252" ? CsvEncoding::Windows1252
                                                       : CsvEncoding::Automatic;
        return choice;
    }
    return std::nullopt;
}

bool CsvColumnMemory::Remember(const std::vector<std::string>& titles,
                               const CsvChoice& choice) const {
    // Ragged layouts are not stored because CsvColumnsSpec cannot write keyInLastCell; false is
    // returned for them as for a failed write.
    if (titles.empty() || choice.columns.keyInLastCell)
        return false;
    const std::string cells = MemoryCells(titles);
    // EncodingName is followed directly by cells, whose leading tab serves as the third separator.
    std::string content = CsvColumnsSpec(choice.columns) + "\t" + SeparatorName(choice.separator) +
                          "\t" + EncodingName(choice.encoding) + cells + "\n";
    // The newest first; an older line for the same titles goes, and the file stays small.
    constexpr std::size_t kRemembered = 100;
    // kept counts the new line, so at most 100 lines are written: the new one and 99 older ones.
    std::size_t kept = 1;
    if (const auto old = ReadWholeFile(file_))
        for (const TextLine& line : SplitLines(*old)) {
            const std::size_t first = line.text.find('\t');
            const std::size_t second =
                first == std::string_view::npos ? first : line.text.find('\t', first + 1);
            const std::size_t third =
                second == std::string_view::npos ? second : line.text.find('\t', second + 1);
            // Lines with fewer than three tabs, and the older line for the same titles, are
            // dropped.
            if (third == std::string_view::npos || line.text.substr(third) == cells)
                continue;
            if (++kept > kRemembered)
                break;
            content.append(line.text);
            content += '\n';
        }
    // These permissions are used only when FileMode gives no mode for the file; otherwise its
    // present mode is kept.
    const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    return WriteFileAtomically(file_, content, FileMode(file_).value_or(mode));
}

} // namespace vexamo
