#pragma once
// Which column of a spreadsheet's CSV holds what: the guess from the titles (or, without
// titles, from the rows themselves), a mapping written as text, the reader that follows a
// mapping, and the memory of the mappings the administrator chose.

#include "platform/DataFolderFiles.h" // kCsvColumnsFileName, where the chosen mappings are kept
#include "quizformats/Interchange.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

// Column numbers from 0. A column no role names is not imported.
struct CsvColumns {
    std::optional<std::size_t> statement;
    std::array<std::optional<std::size_t>, 5> answers; // A..E
    std::optional<std::size_t> key;
    // Whether the first row holds the titles; nullopt: it does when its key cell is not a key.
    std::optional<bool> header;
    // Rows of different lengths without titles: the first cell is the statement, the last
    // filled one the key and those between the answers. The indexes above are then unused.
    bool keyInLastCell = false;

    bool operator==(const CsvColumns&) const = default;
};

struct CsvGuess {
    CsvColumns columns;
    bool certain = false; // the titles say it all; otherwise ask before importing
    std::string why;      // Spanish, why it is not certain; empty when it is
};

struct CsvRow {
    int line = 0; // where the row begins, from 1
    std::vector<std::string> cells;
    bool unclosedQuote = false;
};

// The separator whose rows agree best on three cells or more: ';', ',' or '\t'.
std::optional<char> FindCsvSeparator(std::string_view text);
// The rows of `text`, at most `limit` of them; quoting follows RFC 4180.
std::vector<CsvRow> ParseCsvRows(std::string_view text, char separator,
                                 std::size_t limit = SIZE_MAX, const ImportProgress& progress = {});

// The columns named by a row of titles. Case, accents, blanks, "_" and "-" do not count;
// a letter (A-E) or a number (1-5) beside a word names an answer ("Opción A", "RESPUESTA_B",
// "Alternativa 3", "Option D", "a"). Columns with other titles are left out.
CsvGuess GuessCsvColumns(const std::vector<std::string>& titles);
// The same for a whole file's first rows (`rows[0]` the candidate titles): the rows settle
// what the titles leave open and stand in for them when there are none.
CsvGuess GuessCsvColumns(const std::vector<CsvRow>& rows);

// A mapping as text, column numbers from 1: "statement=2,a=4,b=5,c=6,d=7,key=8". Spanish names
// are taken too (enunciado, correcta), and "header=yes|no" (titulos=si|no) says whether the
// first row holds titles. nullopt with a Spanish `error` for a mapping that cannot be used.
std::optional<CsvColumns> ParseCsvColumnsSpec(std::string_view spec, std::string* error = nullptr);
// The text ParseCsvColumnsSpec reads back (not for keyInLastCell).
std::string CsvColumnsSpec(const CsvColumns& columns);

// Reads the rows as `columns` say. The key may be a letter (A-E), a number (1-5) or the text
// of the right answer.
ImportResult ReadCsv(std::string_view text, char separator, const CsvColumns& columns,
                     const ImportProgress& progress = {});

// The same over rows already parsed (the column window reads them again on every change).
ImportResult ReadCsvRows(const std::vector<CsvRow>& rows, const CsvColumns& columns);

enum class CsvEncoding { Automatic, Utf8, Windows1252 };

// Everything the column window chooses.
struct CsvChoice {
    char separator = ';';
    CsvEncoding encoding = CsvEncoding::Automatic;
    CsvColumns columns;
};

// The bytes as UTF-8 text in the chosen encoding (Automatic as DecodeText does); bytes that are
// not UTF-8 when UTF-8 is chosen become U+FFFD, which the reader then names in its skips.
std::optional<std::string> DecodeCsvText(std::string_view bytes, CsvEncoding encoding,
                                         std::string* why = nullptr);

// A file whose name or content makes it CSV, with its guess; nullopt for other formats.
struct CsvFileGuess {
    std::vector<std::string> titles; // the first row's cells
    CsvChoice choice;
    CsvGuess guess;
};
std::optional<CsvFileGuess> GuessCsvFile(std::string_view bytes, std::string_view fileName);

// Decodes and reads a whole CSV file as chosen.
ImportResult ReadCsvFile(std::string_view bytes, const CsvChoice& choice,
                         const ImportProgress& progress = {});

// The mappings chosen before, one for each row of titles seen, in a small text file.
class CsvColumnMemory {
  public:
    explicit CsvColumnMemory(std::filesystem::path file) : file_(std::move(file)) {}
    std::optional<CsvChoice> Find(const std::vector<std::string>& titles) const;
    // False when the file cannot be written; the choice is then forgotten.
    bool Remember(const std::vector<std::string>& titles, const CsvChoice& choice) const;

  private:
    std::filesystem::path file_;
};

} // namespace vexamo
