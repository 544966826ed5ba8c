/*
 * Reads, checks and builds .mtr exchange files. ParseMtr and ReadMtr both run ParseMtrLayout,
 * which checks the length word, the record's name, the index length and count, each index offset
 * and then the question section. It fills the record and the question set, all but the set's
 * bytes. Only after it succeeds is the question section copied into out.questions.bytes, found by
 * SectionSize from the checked L1 and L2 words. ReadMtr checks the real size and the first word
 * before reading the whole file. BuildMtr writes the same fields in the same order, and StartMerge
 * hands a read file's questions to a SubjectMerge or refuses the merge with the reason.
 */
#include "mtr/MtrFile.h"

#include "bank/SubjectFiles.h"
#include "bank/SubjectMerge.h"
#include "bank/SubjectName.h"
#include "platform/Counted.h"
#include "platform/LittleEndian.h"
#include "platform/RawFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fcntl.h>

namespace vexamo {

namespace {

// L1 sits right after the 4-byte length word and the 96-byte subject record.
constexpr std::int64_t kIndexLengthAt = 100;
// The index section starts after the L1 word.
constexpr std::int64_t kIndexAt = 104;
// Offsets carry the asked flag in their top bit, so a question section ends below 2^31.
constexpr std::int64_t kMaxSectionSize = kMaxQuestionOffset;
// The largest file a valid section allows: header, index of as many entries as the section
// could hold questions (each at least 8 lines of CR LF), and the section.
constexpr std::int64_t kMaxMtrSize = kMaxSectionSize + 108 + 4 + 4 * (kMaxSectionSize / 16 + 1);

// No bounds check: callers must already know that at + 4 is within bytes.
std::uint32_t WordAt(std::string_view bytes, std::int64_t at) {
    return GetLE32(bytes.data() + at);
}

std::string Num(std::int64_t n) {
    return std::to_string(n);
}

// The length of the question section of a file that passed ParseMtrLayout.
std::size_t SectionSize(std::string_view bytes) {
    // Reads L1 at 100, then L2 at 104 + L1. This is only in range for bytes that ParseMtrLayout
    // accepted.
    const std::int64_t l1 = GetLE32(bytes.data() + kIndexLengthAt);
    return GetLE32(bytes.data() + kIndexAt + l1);
}

bool ParseMtrLayout(std::string_view bytes, MtrContents& out, std::string& why);

} // namespace

namespace {

// Every check of ParseMtr; out.questions gets everything but its bytes.
bool ParseMtrLayout(std::string_view bytes, MtrContents& out, std::string& why) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    // 112 = length word + 96-byte record + L1 + index count + L2. It is the smallest file (M = 0,
    // L2 = 0), so every fixed-offset read below 112 is in range.
    if (size < kMtrMinimumSize) {
        why = "El archivo es demasiado corto (" + Counted(size, "byte", "bytes") + ").";
        return false;
    }
    // The word is 32 bits, so a file of 2^32 bytes or more can never match its size.
    if (WordAt(bytes, 0) != static_cast<std::uint64_t>(size)) {
        why = "La longitud indicada al principio (" + Counted(WordAt(bytes, 0), "byte", "bytes") +
              ") no coincide con el tamaño del archivo (" + Counted(size, "byte", "bytes") + ").";
        return false;
    }
    SubjectRecord record;
    std::memcpy(record.bytes.data(), bytes.data() + 4, kSubjectRecordSize);
    if (std::string problem = SubjectNameProblem(record.Name()); !problem.empty()) {
        why = std::move(problem);
        return false;
    }

    const std::int64_t m = record.QuestionCount();
    const std::int64_t l1 = WordAt(bytes, kIndexLengthAt);
    // Done in 64 bits so 4 * m cannot wrap. For example, M = 0x40000003 gives 16 in 32 bits, which
    // would match an L1 of 16, but here it is far larger and refused.
    if (l1 != 4 + 4 * m) {
        why = "La sección del índice mide " + Counted(l1, "byte", "bytes") + " y " + Num(m) +
              (m == 1 ? " pregunta necesita " : " preguntas necesitan ") + Num(4 + 4 * m) + ".";
        return false;
    }
    // Keeps the L2 word at 104 + L1, and with it every index entry before it, inside the file.
    if (kIndexAt + l1 + 4 > size) {
        why = "La sección del índice se sale del archivo.";
        return false;
    }
    if (WordAt(bytes, kIndexAt) != static_cast<std::uint64_t>(m)) {
        why = "El índice cuenta " + Counted(WordAt(bytes, kIndexAt), "pregunta", "preguntas") +
              " y la materia " + Num(m) + ".";
        return false;
    }
    const std::int64_t l2 = WordAt(bytes, kIndexAt + l1);
    const std::int64_t sectionAt = kIndexAt + l1 + 4;
    // L2 must fill the rest of the file exactly. With three questions, L1 = 16 and the section
    // starts at 124.
    if (l2 != size - sectionAt) {
        why = "La sección de preguntas indica " + Counted(l2, "byte", "bytes") +
              (size - sectionAt == 1 ? " y en el archivo queda " : " y en el archivo quedan ") +
              Num(size - sectionAt) + ".";
        return false;
    }
    // Bounds the section so that offsets stay clear of the asked flag in the top bit.
    if (l2 > kMaxSectionSize) {
        why = "La sección de preguntas es demasiado grande.";
        return false;
    }

    QuestionSet set;
    set.starts.reserve(static_cast<std::size_t>(m));
    set.entries.reserve(static_cast<std::size_t>(m));
    for (std::int64_t j = 0; j < m; ++j) {
        const std::uint32_t entry = WordAt(bytes, kIndexAt + 4 + 4 * j);
        // The offset has the asked flag masked off; the entry is stored whole, so the flag
        // survives.
        const std::uint32_t offset = entry & kOffsetMask;
        // The first offset is compared against -1, so offset 0 passes the increasing-order test.
        const std::int64_t previous =
            set.starts.empty() ? std::int64_t{-1} : std::int64_t{set.starts.back()};
        if (!IndexOffsetFits(offset, previous, l2)) {
            // A refused offset that is not above the previous one is reported as out of order; any
            // other refusal is reported as outside the section.
            why = offset <= previous
                      ? "Las posiciones de las preguntas no van en orden creciente (pregunta " +
                            Num(j + 1) + ")."
                      : "La pregunta " + Num(j + 1) + " empieza fuera de la sección de preguntas.";
            return false;
        }
        set.starts.push_back(offset);
        set.entries.push_back(entry);
    }
    const std::string_view section = bytes.substr(static_cast<std::size_t>(sectionAt));
    // The question format is checked against the section and the starts; on failure, why is
    // already set.
    if (!CheckQuestionSection(section, set.starts, why))
        return false;
    // out is assigned only here, so a failed check leaves it as it was.
    out.record = record;
    out.questions = std::move(set);
    return true;
}

} // namespace

bool ParseMtr(std::string_view bytes, MtrContents& out, std::string& why) {
    if (!ParseMtrLayout(bytes, out, why))
        return false;
    // size - SectionSize is the section's start, so this copies exactly L2 bytes.
    out.questions.bytes.assign(bytes.substr(bytes.size() - SectionSize(bytes)));
    return true;
}

bool ReadMtr(const std::filesystem::path& path, MtrContents& out, std::string& why) {
    RawFile fd(path, O_RDONLY | O_CLOEXEC);
    if (!fd.ok()) {
        why = "No se puede abrir el archivo.";
        return false;
    }
    // A negative size means the size could not be found.
    const std::int64_t size = fd.Size();
    if (size < 0) {
        why = "No se puede leer el archivo.";
        return false;
    }
    if (size < kMtrMinimumSize) {
        why = "El archivo es demasiado corto (" + Counted(size, "byte", "bytes") + ").";
        return false;
    }
    // The length word and the header first, so that a file no valid .mtr could be is
    // refused before it is read into memory.
    std::array<char, 4> word{};
    if (!fd.ReadAt(0, word.data(), word.size())) {
        why = "No se puede leer el archivo.";
        return false;
    }
    if (GetLE32(word.data()) != static_cast<std::uint64_t>(size)) {
        why = "La longitud indicada al principio (" +
              Counted(GetLE32(word.data()), "byte", "bytes") +
              ") no coincide con el tamaño del archivo (" + Counted(size, "byte", "bytes") + ").";
        return false;
    }
    // Tested only after the length word matched, so the error names the mismatch first. A file too
    // large for any valid section is never allocated.
    if (size > kMaxMtrSize) {
        why = "El archivo es demasiado grande.";
        return false;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!fd.ReadAt(0, bytes.data(), bytes.size())) {
        why = "No se puede leer el archivo.";
        return false;
    }
    // The layout check runs again on the full bytes, including the length word, because the file
    // could change between the two reads.
    if (!ParseMtrLayout(bytes, out, why))
        return false;
    // The question section stays where it is: the header and index bytes are dropped.
    bytes.erase(0, bytes.size() - SectionSize(bytes));
    out.questions.bytes = std::move(bytes);
    return true;
}

std::string BuildMtr(const SubjectRecord& record, std::string_view index,
                     std::string_view questions) {
    // A placeholder for the length word, filled in at the end once the total size is known.
    std::string out(4, '\0');
    out.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
    char word[4];
    // L1 and L2 are taken from the sizes given; their contents are not checked here.
    PutLE32(word, static_cast<std::uint32_t>(index.size()));
    out.append(word, 4);
    out.append(index);
    PutLE32(word, static_cast<std::uint32_t>(questions.size()));
    out.append(word, 4);
    out.append(questions);
    PutLE32(out.data(), static_cast<std::uint32_t>(out.size()));
    return out;
}

bool StartMerge(SubjectMerge& merge, const std::filesystem::path& mtr) {
    MtrContents contents;
    std::string why;
    if (!ReadMtr(mtr, contents, why))
        return merge.Refuse(why);
    // The question set is moved in; contents is not used after this.
    return merge.StartChecked(std::move(contents.questions));
}

} // namespace vexamo
