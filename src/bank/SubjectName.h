#pragma once
// The one rule for the names the catalogue stores: the names of exam types, and the names of
// subjects, each of which is also a folder in the data folder and the name of its question
// file. Every way a subject gets a name (created, renamed, imported from a ".mtr" file or a
// question file, replaced) goes through it.
//
// Names are Windows-1252 bytes, as stored. Each function gives why a name is refused, as one
// Spanish sentence in UTF-8 without a leading line feed, or an empty text when it is accepted.

#include <string>
#include <string_view>

namespace vexamo {

// An exam type's name: 1 to 62 characters and no control character (the stored name would
// end at a NUL; a tab or a line feed would break the lists and the settings file).
std::string ExamTypeNameProblem(std::string_view name);

// A subject's name: the exam type rule, and one folder of the data folder of its own: no "/",
// not "." or "..", not the name of one of the program's own files there (the catalogue and
// platform/DataFolderFiles.h), nor, but for the executable's, such a name followed by "." or
// "_" (their lock files, the temporary files of a rewrite, the copies of a damaged catalogue,
// the users file's work copy), nor a name beginning like the program's scratch folders. The
// program's names are compared without letter case, since a data folder may live on a file system
// that ignores it.
std::string SubjectNameProblem(std::string_view name);

// The part of the subject rule that a catalogue already stored must meet: a name that names
// one folder inside the data folder (1 to 62 characters, no NUL, no "/", not "." or "..").
// A stored subject that breaks only the rest of the rule, made by an older version, still
// loads and can be renamed.
std::string StoredSubjectNameProblem(std::string_view name);

} // namespace vexamo
