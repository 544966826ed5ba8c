/*
 * Validates names before the catalogue stores them, returning the first problem as a Spanish
 * sentence or an empty string. Three rule sets are built from four checks: record limits, control
 * bytes, folder names, and clashes with the program's own file names. Exam types use the first two
 * checks, and new subject names use all four in that order. Names already stored use only the
 * record and folder checks.
 */
#include "bank/SubjectName.h"

#include "bank/Catalogue.h"
#include "platform/Cp1252.h"
#include "platform/DataFolderFiles.h"

#include <cstdint>
#include <vector>

namespace vexamo {

namespace {

std::string Quoted(std::string_view cp1252) {
    // Names are Windows-1252 bytes, converted here so the UTF-8 message can quote them.
    return "\"" + Cp1252ToUtf8(cp1252) + "\"";
}

// The record's part: what any stored name must be.
std::string RecordNameProblem(std::string_view name) {
    if (name.empty())
        return "El nombre no puede quedar vacío.";
    if (name.find('\0') != std::string_view::npos)
        return "El nombre no puede contener el carácter nulo.";
    // The length is counted in bytes, which for Windows-1252 is one per character; the message
    // states the 62 limit in text.
    if (name.size() > static_cast<std::size_t>(kMaxNameLength))
        return "El nombre es demasiado largo: admite como máximo 62 caracteres.";
    return {};
}

// C0 controls, DEL, and the bytes Windows-1252 leaves undefined (they read as C1 controls).
bool IsControl(std::uint8_t b) {
    // Windows-1252's undefined bytes are refused like controls. Accented letters such as 0xE1
    // pass.
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

std::string ControlProblem(std::string_view name) {
    for (const char c : name)
        if (IsControl(static_cast<std::uint8_t>(c)))
            return "El nombre no puede contener caracteres de control (tabuladores, saltos de "
                   "línea...).";
    return {};
}

std::string FolderProblem(std::string_view name) {
    if (name.find('/') != std::string_view::npos)
        return "El nombre de una materia no puede contener el carácter \"/\": es también el "
               "nombre de su carpeta.";
    // Only the exact names "." and ".." are refused; "..." or ".net" is accepted.
    if (name == "." || name == "..")
        return "Una materia no puede llamarse \".\" ni \"..\": son nombres reservados de carpeta.";
    return {};
}

// Only ASCII letters are lowered; bytes at or above 0x80 are left unchanged.
std::string FoldAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string OwnFileProblem(std::string_view name) {
    std::vector<std::string_view> ownFiles = {kCatalogueFileName};
    ownFiles.insert(ownFiles.end(), kDataFolderFileNames.begin(), kDataFolderFileNames.end());
    const std::string folded = FoldAscii(name);
    const std::string what = "Una materia no puede llamarse " + Quoted(name) + ": ";
    // The executable has no files named after it.
    if (folded == FoldAscii(kProgramFileName))
        return what + "es el nombre del propio programa.";
    for (const std::string_view file : ownFiles) {
        const std::string own = FoldAscii(file);
        if (folded == own)
            return what + "es el nombre de un archivo del propio programa en la carpeta de datos.";
        // A data-folder file name followed by "." or "_" is refused. For example,
        // "vexamodat.bin.lock" folds to start with "vexamodat.bin.". The message quotes the
        // program's own spelling of the prefix, while what quotes the user's.
        for (const char after : {'.', '_'})
            if (StartsWith(folded, own + after))
                return what + "los nombres que empiezan por " + Quoted(std::string(file) + after) +
                       " son de archivos del propio programa en la carpeta de datos.";
    }
    if (StartsWith(folded, FoldAscii(kScratchFolderPrefix)))
        return what + "los nombres que empiezan por " + Quoted(kScratchFolderPrefix) +
               " son de carpetas de trabajo del propio programa.";
    return {};
}

} // namespace

std::string ExamTypeNameProblem(std::string_view name) {
    if (std::string problem = RecordNameProblem(name); !problem.empty())
        return problem;
    return ControlProblem(name);
}

// The checks run in order and the first problem found is returned, so a name breaking several
// rules gets the earliest reason.
std::string SubjectNameProblem(std::string_view name) {
    if (std::string problem = ExamTypeNameProblem(name); !problem.empty())
        return problem;
    if (std::string problem = FolderProblem(name); !problem.empty())
        return problem;
    return OwnFileProblem(name);
}

// Control bytes and the program's own names are not checked here, so a catalogue holding such
// names still loads.
std::string StoredSubjectNameProblem(std::string_view name) {
    if (std::string problem = RecordNameProblem(name); !problem.empty())
        return problem;
    return FolderProblem(name);
}

} // namespace vexamo
