#include "mtr/SubjectExchange.h"

#include "bank/Catalogue.h"
#include "bank/SubjectFiles.h"
#include "bank/SubjectName.h"
#include "platform/DataFolderFiles.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexamo {
namespace fs = std::filesystem;

namespace {

// A folder of a unique name in `parent` for files on their way into place.
fs::path MakeScratchFolder(const fs::path& parent, const char* kind) {
    std::string tmpl = (parent / (std::string(kScratchFolderPrefix) + kind + "-XXXXXX")).string();
    if (!::mkdtemp(tmpl.data()))
        return {};
    // mkdtemp makes it owner-only; a subject folder is made like any other folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(tmpl.c_str(), 0777 & ~mask);
    return fs::path(tmpl);
}

void SyncFolder(const fs::path& folder) {
    RawFile dir(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir.ok())
        ::fsync(dir.fd());
}

// A new file holding `content`, flushed to disk.
bool WriteNewFile(FileWrites& files, const fs::path& path, std::string_view content) {
    RawFile fd(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd.ok() && files.WriteAt(fd, 0, content.data(), content.size()) && files.Sync(fd);
}

void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    if (!path.empty())
        fs::remove_all(path, ec);
}

std::string IndexBytes(const QuestionSet& questions) {
    std::string index(4 + 4 * questions.starts.size(), '\0');
    PutLE32(index.data(), questions.Count());
    for (std::size_t j = 0; j < questions.starts.size(); ++j) {
        const std::uint32_t entry = questions.entries.size() == questions.starts.size()
                                        ? questions.entries[j]
                                        : questions.starts[j];
        PutLE32(index.data() + 4 + 4 * j, entry);
    }
    return index;
}

ImportOutcome Failed(std::string why) {
    return ImportOutcome{-1, std::move(why)};
}

// The catalogue's messages begin with a line feed; ours are one plain line.
std::string CatalogueError(const Catalogue& catalogue) {
    std::string error = catalogue.ErrorString();
    if (!error.empty() && error.front() == '\n')
        error.erase(0, 1);
    return error.empty() ? "No se puede escribir el catálogo." : error;
}

} // namespace

int ExportSubject(const Catalogue& catalogue, int subject, const fs::path& target,
                  FileWrites& files) {
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return -2;
    const SubjectPaths paths = PathsOf(catalogue, subject);
    auto index = ReadWholeFile(paths.indexFile);
    auto questions = ReadWholeFile(paths.questionFile);
    if (!index || !questions)
        return -2;
    // The file says what the catalogue says: an index that counts otherwise would give a file
    // no reader accepts. Entries past the count, and bytes past the last indexed question,
    // are no part of the subject (a stopped merge leaves them) and stay out.
    const std::uint32_t count =
        catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount();
    const std::size_t indexSize = 4 + 4 * static_cast<std::size_t>(count);
    if (index->size() < indexSize || GetLE32(index->data()) != count)
        return -2;
    index->resize(indexSize);
    if (const auto end = IndexedEnd(paths);
        end && static_cast<std::uint64_t>(*end) < questions->size())
        questions->resize(static_cast<std::size_t>(*end));
    // A file the user made read-only is not replaced behind their back.
    if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0)
        return -2;
    const std::string bytes =
        BuildMtr(catalogue.subjects[static_cast<std::size_t>(subject)], *index, *questions);

    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string tmpl = (folder / (target.filename().string() + ".tmpXXXXXX")).string();
    const int fdNumber = ::mkstemp(tmpl.data());
    if (fdNumber < 0)
        return -2;
    ::close(fdNumber);
    const fs::path tmp(tmpl);
    bool ok;
    {
        RawFile fd(tmp, O_WRONLY | O_CLOEXEC);
        const auto mode = FileMode(target).value_or(fs::perms(0644));
        ok = fd.ok() && ::fchmod(fd.fd(), static_cast<mode_t>(mode)) == 0 &&
             files.WriteAt(fd, 0, bytes.data(), bytes.size()) && files.Sync(fd);
    }
    ok = ok && files.Rename(tmp, target, false);
    if (!ok) {
        RemoveQuietly(tmp);
        return -2;
    }
    SyncFolder(folder);
    return 1;
}

ImportOutcome ImportSubject(Catalogue& catalogue, const SubjectRecord& record,
                            const QuestionSet& questions, const ImportOptions& options,
                            FileWrites& files) {
    const std::string name = options.name.empty() ? record.Name() : options.name;
    if (std::string problem = SubjectNameProblem(name); !problem.empty())
        return Failed(std::move(problem));
    std::string why;
    if (questions.bytes.size() > static_cast<std::size_t>(kMaxQuestionOffset))
        return Failed("La materia es demasiado grande.");
    if (questions.entries.size() != questions.starts.size() && !questions.entries.empty())
        return Failed("El índice de la materia no corresponde a sus preguntas.");
    if (!CheckQuestionSection(questions.bytes, questions.starts, why))
        return Failed(why);
    // From the look-up of the name to the catalogue's new record: no other writer comes
    // between, and nobody sees the subject's folder before its record or the other way round.
    const FileLock lock = catalogue.WriteLock();
    if (!catalogue.LoadCatalogue())
        return Failed(CatalogueError(catalogue));

    const int existing = catalogue.FindSubject(name);
    if (options.replace >= 0) {
        if (existing != options.replace)
            return Failed("La materia que se iba a reemplazar ya no está.");
    } else if (existing >= 0) {
        return ImportOutcome{existing + 1, {}};
    } else if (catalogue.SubjectCount() >= kMaxSubjects) {
        return Failed("No caben más de 128 materias.");
    }

    SubjectRecord rec = record;
    rec.SetName(name);
    rec.SetQuestionCount(questions.Count());
    rec.ResetIndexName();

    const fs::path data = catalogue.DataFolder();
    const fs::path scratch = MakeScratchFolder(data, "import");
    if (scratch.empty())
        return Failed("No se puede crear una carpeta en la carpeta de datos.");
    if (!WriteNewFile(files, scratch / kIndexFileName, IndexBytes(questions)) ||
        !WriteNewFile(files, QuestionFileIn(scratch, name), questions.bytes)) {
        RemoveQuietly(scratch);
        return Failed("No se pueden escribir los archivos de la materia.");
    }
    SyncFolder(scratch);
    const fs::path folder = PathFromCp1252(data, name);

    if (options.replace < 0) {
        if (!files.Rename(scratch, folder, true)) {
            RemoveQuietly(scratch);
            return Failed("No se puede crear la carpeta de la materia (¿existe ya una carpeta "
                          "con ese nombre?).");
        }
        SyncFolder(data);
        if (!files.CatalogueChange([&] { return catalogue.AppendSubjectRecord(rec); })) {
            const std::string error = CatalogueError(catalogue);
            RemoveQuietly(folder);
            catalogue.LoadCatalogue();
            return Failed(error);
        }
        return ImportOutcome{0, {}};
    }

    // Replace: the old folder steps aside, the new one takes its place, the catalogue is
    // rewritten once, and only then is the old folder removed.
    const fs::path aside = MakeScratchFolder(data, "old");
    if (aside.empty()) {
        RemoveQuietly(scratch);
        return Failed("No se puede crear una carpeta en la carpeta de datos.");
    }
    if (!files.Rename(folder, aside, false)) {
        RemoveQuietly(scratch);
        RemoveQuietly(aside);
        return Failed("No se puede apartar la carpeta de la materia que se reemplaza.");
    }
    if (!files.Rename(scratch, folder, true)) {
        ::rename(aside.c_str(), folder.c_str());
        RemoveQuietly(scratch);
        return Failed("No se puede poner en su sitio la carpeta de la materia nueva.");
    }
    SyncFolder(data);
    if (!files.CatalogueChange([&] { return catalogue.ReplaceSubject(options.replace, rec); })) {
        const std::string error = CatalogueError(catalogue);
        // Back as it was: the new folder out, the old one in again.
        ::rename(folder.c_str(), scratch.c_str());
        ::rename(aside.c_str(), folder.c_str());
        RemoveQuietly(scratch);
        SyncFolder(data);
        catalogue.LoadCatalogue();
        return Failed(error);
    }
    RemoveQuietly(aside);
    return ImportOutcome{0, {}};
}

ImportOutcome ImportSubjectFile(Catalogue& catalogue, const fs::path& mtr,
                                const ImportOptions& options, FileWrites& files) {
    MtrContents contents;
    std::string why;
    if (!ReadMtr(mtr, contents, why))
        return Failed(why);
    return ImportSubject(catalogue, contents.record, contents.questions, options, files);
}

} // namespace vexamo
