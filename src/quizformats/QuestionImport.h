#pragma once
// The work behind "Importar preguntas..." and "Exportar preguntas...", shared by the menus and
// the command line: reading a question file, filling a new subject or merging into an
// existing one, and writing a subject's questions in a format. The callers choose the file
// and the subject and tell the user; every change to the data folder goes through the
// catalogue and subject-file operations, under their locks.

#include "quizformats/CsvColumns.h"
#include "quizformats/Interchange.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexamo {

class Catalogue;

// Larger files are refused before they are read: no question bank comes near it.
inline constexpr std::uintmax_t kMaxImportBytes = 256u * 1024 * 1024;

enum class ImportFileProblem { None, TooLarge, Unreadable };

struct ImportBytes {
    ImportFileProblem problem = ImportFileProblem::None; // when set, `bytes` is empty
    std::string bytes;
};

// The whole file, unless it is too large to be a question bank or cannot be read.
ImportBytes ReadImportBytes(const std::filesystem::path& path);

// Why the file was not read, for the user (Spanish, UTF-8, no final full stop); `fileName`
// as the user knows it (UTF-8).
std::string ImportFileProblemText(ImportFileProblem problem, std::string_view fileName);

// How the columns of a CSV file are known before it is read, without asking anybody: from
// `givenColumns` (a mapping as text, "statement=2,a=4,...,key=8"; empty when none was given),
// from titles that say it all, or from the choice remembered in `memoryFile` for the same
// titles. InDoubt when only the column window could tell.
struct CsvPlan {
    enum class Step { NotCsv, Chosen, InDoubt, Refused };
    Step step = Step::NotCsv;
    std::optional<CsvFileGuess> guess; // set unless NotCsv (or Refused for a file not CSV)
    CsvChoice choice;                  // Chosen: how to read it
    std::string error;                 // Refused: why (Spanish, UTF-8)
};
CsvPlan PlanCsvColumns(std::string_view bytes, std::string_view fileName,
                       const std::filesystem::path& memoryFile,
                       const std::string& givenColumns = {});

// Fills `subject`, made empty just before for this import. When that fails the subject is
// deleted again, so nothing half made stays behind; false with `why` (Spanish, UTF-8).
bool FillNewSubject(Catalogue& catalogue, int subject,
                    const std::vector<ImportedQuestion>& questions, std::string& why);

// Merges the questions into `subject` (those it already holds are not added again), in
// slices of `slice` questions with `progress` (checked, total) after each. The number added,
// or -1 with `why` (Spanish, UTF-8); the catalogue is reloaded either way.
int MergeIntoSubject(Catalogue& catalogue, int subject,
                     const std::vector<ImportedQuestion>& questions, std::string& why,
                     std::uint32_t slice = 256, const ImportProgress& progress = {});

// The format a file name's extension names (".gift", ".txt" Aiken, ".xml", ".csv", any case).
std::optional<QuestionFormat> ExportFormatOf(std::string_view fileName);

enum class ExportProblem { None, UnreadableSubject, WriteFailed };

struct ExportOutcome {
    ExportProblem problem = ExportProblem::None;
    std::size_t count = 0;                // questions written
    std::vector<SkippedQuestion> skipped; // left out, with their numbers in the subject
};

// Why the export failed, for the user (Spanish, UTF-8): `subjectName` and `fileName` in UTF-8.
std::string ExportProblemText(ExportProblem problem, std::string_view subjectName,
                              std::string_view fileName);

// Writes the questions of `subject` that `format` can hold to `file`, replacing it whole (its
// mode kept when it exists). When it can hold none of them nothing is written: such a file
// could not be read back.
ExportOutcome ExportSubject(const Catalogue& catalogue, int subject, QuestionFormat format,
                            const std::filesystem::path& file);

// What an export tells the user, without a final full stop: "Se han exportado 3 preguntas de
// la materia "Tema" en formato GIFT", or that none was (Spanish, UTF-8).
std::string ExportDoneText(const ExportOutcome& outcome, std::string_view subjectName,
                           QuestionFormat format);

} // namespace vexamo
