/*
 * Carries out the data side of importing and exporting questions, with no windows involved. An
 * import reads the file whole through ReadImportBytes and settles CSV columns through
 * PlanCsvColumns. It then either fills a freshly created subject with FillNewSubject or merges
 * into an existing one with MergeIntoSubject, which steps a SubjectMerge in slices and reports
 * progress. An export picks its format from the extension with ExportFormatOf, then reads the
 * subject's stored questions and writes them atomically through ExportSubject. The functions
 * ending in Text turn each outcome into the Spanish message the user sees.
 */
#include "quizformats/QuestionImport.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectMerge.h"
#include "platform/Counted.h"
#include "platform/Files.h"
#include "quizformats/SubjectQuestions.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vexamo {

namespace fs = std::filesystem;

namespace {

// Takes the text after the last dot of the final path component, lowercased. The dot is searched
// only after the last slash, so a dot in a folder name never counts: "/tmp/a.b/banco.Xml" gives
// "xml", while "/tmp/a.csv/banco" gives an empty string.
std::string LowerExtension(std::string_view fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    const std::string_view base =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    std::string extension(dot == std::string_view::npos ? std::string_view{}
                                                        : base.substr(dot + 1));
    // The cast to unsigned char keeps std::tolower defined for bytes above 127, such as those of
    // UTF-8 letters.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

ImportBytes ReadImportBytes(const fs::path& path) {
    ImportBytes file;
    std::error_code ec;
    // With an error code, file_size does not throw. When the size cannot be found, the limit check
    // is skipped and ReadWholeFile decides, so a missing file ends as Unreadable rather than
    // TooLarge.
    const std::uintmax_t size = fs::file_size(path, ec);
    // The limit is strictly greater, so a file of exactly kMaxImportBytes is still read. A larger
    // one is refused before any byte is loaded.
    if (!ec && size > kMaxImportBytes) {
        file.problem = ImportFileProblem::TooLarge;
        return file;
    }
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        file.problem = ImportFileProblem::Unreadable;
    else
        file.bytes = std::move(*bytes);
    return file;
}

std::string ImportFileProblemText(ImportFileProblem problem, std::string_view fileName) {
    const std::string quoted = "\"" + std::string(fileName) + "\"";
    // None, and any value outside the enumeration, falls through to the empty string after the
    // switch.
    switch (problem) {
    case ImportFileProblem::None:
        break;
    case ImportFileProblem::TooLarge:
        return "El archivo " + quoted + " es demasiado grande para importarlo.";
    case ImportFileProblem::Unreadable:
        return "No se ha podido leer el archivo " + quoted;
    }
    return {};
}

// The order of the checks decides the step. A file GuessCsvFile does not take as CSV stays NotCsv,
// or becomes Refused when columns were given anyway. Given columns then override the guess,
// whether certain or not. A certain guess is kept as it is. Otherwise the column memory is looked
// up by the first row's titles, and only a miss leaves the plan InDoubt with the guess's own
// choice.
CsvPlan PlanCsvColumns(std::string_view bytes, std::string_view fileName,
                       const fs::path& memoryFile, const std::string& givenColumns) {
    CsvPlan plan;
    plan.guess = GuessCsvFile(bytes, fileName);
    if (!plan.guess) {
        if (!givenColumns.empty()) {
            plan.step = CsvPlan::Step::Refused;
            plan.error = "Las columnas indicadas sólo sirven para un archivo CSV.";
        }
        return plan;
    }
    // The guess's choice is the starting point, so when a column mapping is given only its columns
    // field is replaced and the other fields of the guess stay.
    plan.choice = plan.guess->choice;
    plan.step = CsvPlan::Step::Chosen;
    if (!givenColumns.empty()) {
        std::string why;
        // On failure the parser's reason lands in `why` and is appended to the Spanish message.
        const std::optional<CsvColumns> columns = ParseCsvColumnsSpec(givenColumns, &why);
        if (!columns) {
            plan.step = CsvPlan::Step::Refused;
            plan.error = "Las columnas indicadas no se pueden usar: " + why;
        } else {
            plan.choice.columns = *columns;
        }
        return plan;
    }
    if (plan.guess->guess.certain)
        return plan;
    // Known by the first row as the file's own guess reads it.
    if (const auto remembered = CsvColumnMemory(memoryFile).Find(plan.guess->titles))
        plan.choice = *remembered;
    else
        plan.step = CsvPlan::Step::InDoubt;
    return plan;
}

// When FillEmptySubject fails, the catalogue is reloaded from disk before anything is deleted, so
// the emptiness check sees the files rather than this object's memory. The subject goes only if it
// still exists, has no questions in the catalogue and has none in its index. A subject that
// already held a question is therefore refused with "La materia ya tiene preguntas." and kept
// whole.
bool FillNewSubject(Catalogue& catalogue, int subject,
                    const std::vector<ImportedQuestion>& questions, std::string& why) {
    if (FillEmptySubject(catalogue, subject, questions, why))
        return true;
    // Only a subject that is still empty goes again: another copy may have filled it.
    catalogue.LoadCatalogue();
    // The bound check comes first because the reload may have left fewer subjects than `subject`
    // assumes.
    if (subject < catalogue.SubjectCount() &&
        catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount() == 0 &&
        IndexCount(PathsOf(catalogue, subject)) == 0) {
        catalogue.DeleteSubject(subject);
        // Reloaded again so the subject list and indexes match the deletion.
        catalogue.LoadCatalogue();
    }
    return false;
}

// Packs the questions into the question-file bytes and start offsets a subject stores, and hands
// them to SubjectMerge. The merge is then stepped until it is done or a step returns false. The
// inner block ends the merge object before the catalogue is reloaded.
int MergeIntoSubject(Catalogue& catalogue, int subject,
                     const std::vector<ImportedQuestion>& questions, std::string& why,
                     std::uint32_t slice, const ImportProgress& progress) {
    SubjectBytes bytes = BuildSubjectBytes(questions);
    QuestionSet set;
    set.bytes = std::move(bytes.questionFile);
    set.starts = std::move(bytes.offsets);
    int added = -1;
    {
        SubjectMerge merge(catalogue, subject);
        if (merge.Start(std::move(set))) {
            // A slice of zero is raised to one, so each step checks at least one question. With a
            // slice of 2 and three questions offered, progress reports (2,3) and then (3,3).
            while (!merge.Done() && merge.Step(std::max<std::uint32_t>(slice, 1)))
                if (progress)
                    progress(merge.Checked(), merge.Total());
            // `added` stays -1 when Start fails or the merge failed; only then does `why` take the
            // merge's error.
            if (!merge.Failed())
                added = static_cast<int>(merge.Added());
        }
        if (added < 0)
            why = merge.Error();
    }
    catalogue.LoadCatalogue();
    return added;
}

std::optional<QuestionFormat> ExportFormatOf(std::string_view fileName) {
    const std::string extension = LowerExtension(fileName);
    // The four formats are tried in this order against FormatExtension, and the first whose
    // extension equals the lowercased one wins.
    for (const QuestionFormat format : {QuestionFormat::Gift, QuestionFormat::Aiken,
                                        QuestionFormat::MoodleXml, QuestionFormat::Csv})
        if (extension == FormatExtension(format))
            return format;
    return std::nullopt;
}

std::string ExportProblemText(ExportProblem problem, std::string_view subjectName,
                              std::string_view fileName) {
    switch (problem) {
    case ExportProblem::None:
        break;
    case ExportProblem::UnreadableSubject:
        return "No se han podido leer las preguntas de la materia \"" + std::string(subjectName) +
               "\". Usa \"Detectar y reparar errores\" y vuelve a intentarlo.";
    case ExportProblem::WriteFailed:
        return "No se ha podido escribir el archivo \"" + std::string(fileName) + "\"";
    }
    return {};
}

// Reads the stored questions, using the count the catalogue records, and lets WriteQuestions
// render those the format can hold while collecting the rest in `skipped`. The written count is
// the number read minus those skipped: 5 read with 2 skipped gives 3. When every question was
// skipped, nothing is written and `problem` stays None, so callers tell that case by a count of 0
// with a non-empty skipped list.
ExportOutcome ExportSubject(const Catalogue& catalogue, int subject, QuestionFormat format,
                            const fs::path& file) {
    ExportOutcome outcome;
    const auto index = static_cast<std::size_t>(subject);
    const auto questions = ReadSubjectQuestions(PathsOf(catalogue, subject),
                                                catalogue.subjects[index].QuestionCount());
    if (!questions) {
        outcome.problem = ExportProblem::UnreadableSubject;
        return outcome;
    }
    const std::string text =
        WriteQuestions(format, *questions, catalogue.subjectNames[index], &outcome.skipped);
    outcome.count = questions->size() - outcome.skipped.size();
    if (outcome.count == 0 && !outcome.skipped.empty())
        return outcome;
    // A new file gets owner read-write and read for group and others (0644); an existing file
    // keeps the mode FileMode reports for it.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::others_read;
    if (!WriteFileAtomically(file, text, FileMode(file).value_or(mode)))
        outcome.problem = ExportProblem::WriteFailed;
    return outcome;
}

std::string ExportDoneText(const ExportOutcome& outcome, std::string_view subjectName,
                           QuestionFormat format) {
    const std::string rest =
        " de la materia \"" + std::string(subjectName) + "\" en formato " + FormatName(format);
    // Zero written with something skipped gives the "none" sentence. Otherwise a count of 1 takes
    // the singular verb, and Counted picks the noun: 1 gives "Se ha exportado 1 pregunta", 2 gives
    // "Se han exportado 2 preguntas".
    if (outcome.count == 0 && !outcome.skipped.empty())
        return "No se ha exportado ninguna pregunta" + rest;
    return (outcome.count == 1 ? "Se ha exportado " : "Se han exportado ") +
           Counted(static_cast<std::int64_t>(outcome.count), "pregunta", "preguntas") + rest;
}

} // namespace vexamo
