#include "bank/SubjectFill.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"

namespace vexamo {

namespace fs = std::filesystem;

bool FillEmptySubject(Catalogue& catalogue, int subject, const SubjectBytes& bytes,
                      std::string& why) {
    if (subject < 0 || subject >= catalogue.SubjectCount()) {
        why = "La materia no existe.";
        return false;
    }
    const SubjectPaths paths = PathsOf(catalogue, subject);
    // From the emptiness check to the count in the catalogue: no other writer comes between.
    const FileLock lock = LockSubjectFiles(paths);
    if (catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount() != 0 ||
        IndexCount(paths) != 0) {
        why = "La materia ya tiene preguntas.";
        return false;
    }
    // Whatever the question file holds past its (empty) index is no part of the subject; it is
    // kept aside like every writer keeps it, instead of vanishing with the old file.
    if (!CutUnindexedTail(paths)) {
        why = "No se ha podido escribir el archivo de preguntas de la materia.";
        return false;
    }
    // Offsets keep bit 31 for the asked flag.
    if (bytes.questionFile.size() > static_cast<std::size_t>(kMaxQuestionOffset)) {
        why = "Son demasiadas preguntas para una materia.";
        return false;
    }
    std::string index(4 + 4 * bytes.offsets.size(), '\0');
    PutLE32(index.data(), static_cast<std::uint32_t>(bytes.offsets.size()));
    for (std::size_t k = 0; k < bytes.offsets.size(); ++k)
        PutLE32(index.data() + 4 + 4 * k, bytes.offsets[k]);

    constexpr fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write |
                                fs::perms::group_read | fs::perms::others_read;
    const auto questionMode = FileMode(paths.questionFile).value_or(kMode);
    const auto indexMode = FileMode(paths.indexFile).value_or(kMode);
    const std::optional<std::string> oldQuestions = ReadWholeFile(paths.questionFile);
    if (!WriteFileAtomically(paths.questionFile, bytes.questionFile, questionMode)) {
        why = "No se ha podido escribir el archivo de preguntas de la materia.";
        return false;
    }
    if (!WriteFileAtomically(paths.indexFile, index, indexMode)) {
        WriteFileAtomically(paths.questionFile, oldQuestions.value_or(""), questionMode);
        why = "No se ha podido escribir el índice de la materia.";
        return false;
    }
    if (!catalogue.SetQuestionCount(subject, static_cast<std::uint32_t>(bytes.offsets.size()))) {
        WriteFileAtomically(paths.indexFile, std::string(4, '\0'), indexMode);
        WriteFileAtomically(paths.questionFile, oldQuestions.value_or(""), questionMode);
        why = catalogue.ErrorString();
        catalogue.LoadCatalogue();
        return false;
    }
    catalogue.LoadCatalogue();
    return true;
}

} // namespace vexamo
