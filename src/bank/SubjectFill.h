#pragma once
// Filling a new subject with its first questions, all at once.

#include <cstdint>
#include <string>
#include <vector>

namespace vexamo {

class Catalogue;

// The question file's bytes of the questions and the offset of each record in them.
struct SubjectBytes {
    std::string questionFile;
    std::vector<std::uint32_t> offsets;
};

// Fills an empty subject: its question file and index are replaced atomically, then its count
// is written into the catalogue, which is reloaded; all of it under the catalogue's lock. False,
// with `why` (Spanish, UTF-8), when the subject is not empty or a file cannot be written; the
// subject is then left as it was.
bool FillEmptySubject(Catalogue& catalogue, int subject, const SubjectBytes& bytes,
                      std::string& why);

} // namespace vexamo
