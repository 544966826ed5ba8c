/*
 * Merges a validated set of incoming questions into one catalogue subject, skipping any question
 * the subject already holds. StartChecked takes the catalogue's exclusive lock and LoadSubject
 * reads and checks the subject's index and question file, then builds a KeySet over the existing
 * questions. Each Step checks a slice of incoming questions against that KeySet and hands the new
 * ones to Append, which writes questions, index entries, index count and catalogue count in that
 * order. Any failure, or Cancel, runs CutBack to restore the sizes and counts recorded at load.
 * State keeps every counter between slices.
 */
#include "bank/SubjectMerge.h"

#include "bank/Catalogue.h"
#include "bank/QuestionRecord.h"
#include "bank/SubjectFiles.h"
#include "platform/Cp1252.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"

#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace vexamo {

namespace {

// FNV-1a over what SameQuestion compares (the length and the folded first 4096 bytes),
// finished with a 64-bit mix: a cheap table key, where the question key would cost a SHA-256.
std::uint64_t KeyHash(std::string_view q) {
    // The length is folded into the starting value, so two questions that share their first 4096
    // bytes but differ in length usually hash apart, matching SameQuestion's length test.
    std::uint64_t h = 1469598103934665603ull ^ q.size();
    const std::size_t n = std::min(q.size(), kQuestionCompareBytes);
    const auto* p = reinterpret_cast<const std::uint8_t*>(q.data());
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ FoldAsciiUpper(p[i])) * 1099511628211ull;
    // FNV's low bits are weak and the table indexes by them: mix the high bits down.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

// The existing questions' keys: an open-addressing table of (hash, question) built once.
class KeySet {
  public:
    void Build(const std::string& file, const std::vector<std::uint32_t>& starts) {
        file_ = &file;
        starts_ = &starts;
        // Capacity is the smallest power of two, at least 16, that is no less than twice the
        // question count. For example, 20 questions give 16, then 32, then 64. The table is never
        // more than half full, so every probe loop below reaches an empty slot.
        std::size_t capacity = 16;
        while (capacity < 2 * starts.size())
            capacity *= 2;
        slots_.assign(capacity, Slot{});
        mask_ = capacity - 1;
        // Linear probing: a colliding question takes the next free slot, wrapping through the
        // mask. Existing duplicates are each inserted, and Contains finds the first one.
        for (std::uint32_t k = 0; k < starts.size(); ++k) {
            const std::string_view q = Question(k);
            const std::uint64_t h = KeyHash(q);
            std::size_t i = h & mask_;
            while (slots_[i].used)
                i = (i + 1) & mask_;
            slots_[i] = Slot{h, k, true};
        }
    }

    bool Contains(std::string_view q) const {
        const std::uint64_t h = KeyHash(q);
        // Probing stops at the first unused slot. The stored hash is compared first, so
        // SameQuestion runs only on likely matches.
        for (std::size_t i = h & mask_; slots_[i].used; i = (i + 1) & mask_)
            if (slots_[i].hash == h && SameQuestion(Question(slots_[i].question), q))
                return true;
        return false;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t question = 0;
        bool used = false;
    };
    // Question k runs from its start offset to the next one, and the last runs to the end of the
    // file. The views point into the State's string, which must stay unchanged and alive as long
    // as the table is used.
    std::string_view Question(std::uint32_t k) const {
        const std::size_t begin = (*starts_)[k];
        const std::size_t end = k + 1 < starts_->size() ? (*starts_)[k + 1] : file_->size();
        return std::string_view(*file_).substr(begin, end - begin);
    }

    const std::string* file_ = nullptr;
    const std::vector<std::uint32_t>* starts_ = nullptr;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

} // namespace

struct SubjectMerge::State {
    Catalogue& catalogue;
    int subject;
    FileWrites& files;
    SubjectPaths paths;
    QuestionSet incoming;
    std::string existing;              // the subject's question file as it was
    std::vector<std::uint32_t> starts; // its questions' offsets
    KeySet keys;
    // These are question counts rather than bytes: before is the subject's count at load, checked
    // is how many incoming questions have been examined, and added is how many have been written
    // and counted.
    std::uint32_t before = 0; // N
    std::uint32_t checked = 0;
    std::uint32_t added = 0;
    std::int64_t fileSize = 0; // the question file's size now
    bool started = false;
    bool failed = false;
    std::string error;
    // The catalogue's lock, from the reading of the subject to the last slice: the questions
    // read and the file's size stay true between slices, and no other process sees the
    // subject half merged.
    std::optional<FileLock> lock;

    State(Catalogue& c, int s, FileWrites& f) : catalogue(c), subject(s), files(f) {}

    // Dropping the lock here means every failure path, including a refusal before Start took it,
    // ends the merge with the lock released.
    bool Refuse(std::string why) {
        error = std::move(why);
        failed = true;
        lock.reset();
        return false;
    }
    // With an empty incoming set this releases the lock straight from StartChecked.
    void ReleaseWhenDone() {
        if (checked == incoming.Count())
            lock.reset();
    }

    bool LoadSubject();
    bool Append(const std::string& bytes, const std::vector<std::uint32_t>& entries);
    void CutBack();
};

bool SubjectMerge::State::LoadSubject() {
    if (!catalogue.LoadCatalogue())
        return Refuse(catalogue.ErrorString().substr(1));
    if (subject < 0 || subject >= catalogue.SubjectCount())
        return Refuse("La materia ya no está en el catálogo.");
    before = catalogue.subjects[static_cast<std::size_t>(subject)].QuestionCount();
    paths = PathsOf(catalogue, subject);
    const auto index = ReadWholeFile(paths.indexFile);
    const char* kDisagree =
        "El índice de la materia no coincide con el catálogo: repara la materia antes de "
        "añadirle preguntas.";
    // The index must be a 4-byte count equal to the catalogue's count, followed by one 4-byte
    // entry per question. With 3 questions, that is 16 bytes starting with 3.
    if (!index || index->size() != 4 + 4 * static_cast<std::size_t>(before) ||
        GetLE32(index->data()) != before)
        return Refuse(kDisagree);
    // What a stopped merge wrote past the last indexed question is no part of the subject:
    // left there, the next question would be appended after it.
    if (!CutUnindexedTail(paths))
        return Refuse("No se puede quitar el texto que sigue a la última pregunta de la materia.");
    {
        RawFile file(paths.questionFile, O_RDONLY | O_CLOEXEC);
        const std::int64_t size = file.ok() ? file.Size() : -1;
        if (size >= 0)
            existing.resize(static_cast<std::size_t>(size));
        // A missing or unreadable question file is accepted only for a subject with no questions,
        // which then starts as an empty file.
        if (size < 0 || !file.ReadAt(0, existing.data(), existing.size())) {
            existing.clear();
            if (before > 0)
                return Refuse("No se puede leer el archivo de preguntas de la materia.");
        }
    }
    starts.resize(before);
    for (std::uint32_t k = 0; k < before; ++k) {
        // Each entry is masked with kOffsetMask before use as an offset, and IndexOffsetFits
        // checks it against the previous offset (-1 for the first) and the file size.
        starts[k] = GetLE32(index->data() + 4 + 4 * k) & kOffsetMask;
        const std::int64_t previous = k > 0 ? std::int64_t{starts[k - 1]} : -1;
        if (!IndexOffsetFits(starts[k], previous, static_cast<std::int64_t>(existing.size())))
            return Refuse(kDisagree);
    }
    // A question appended after a last line without its CR LF would run into it.
    if (!existing.empty() &&
        (existing.size() < 2 || existing.compare(existing.size() - 2, 2, "\r\n") != 0))
        return Refuse("El archivo de preguntas de la materia no termina en un salto de línea.");
    fileSize = static_cast<std::int64_t>(existing.size());
    // This must come after existing and starts are final, because KeySet keeps pointers to both.
    keys.Build(existing, starts);
    return true;
}

bool SubjectMerge::State::Append(const std::string& bytes,
                                 const std::vector<std::uint32_t>& entries) {
    // The new total, for example before 10, added 3 and 2 new entries, gives 15. The entries are
    // then written after the 13 already indexed, at byte 4 + 4 × 13 = 56.
    const std::uint32_t count = before + added + static_cast<std::uint32_t>(entries.size());
    std::string entryBytes(4 * entries.size(), '\0');
    for (std::size_t i = 0; i < entries.size(); ++i)
        PutLE32(entryBytes.data() + 4 * i, entries[i]);
    char countBytes[4];
    PutLE32(countBytes, count);

    // The questions, then their index entries, then the index count, then the catalogue's:
    // a count never names a question that is not there yet.
    RawFile questions(paths.questionFile, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // The questions are written at the file's current end and synced before any index entry can
    // point at them.
    if (!files.WriteAt(questions, fileSize, bytes.data(), bytes.size()) || !files.Sync(questions))
        return false;
    RawFile index(paths.indexFile, O_WRONLY | O_CLOEXEC);
    if (!files.WriteAt(index, 4 + 4 * static_cast<std::int64_t>(before + added), entryBytes.data(),
                       entryBytes.size()) ||
        !files.Sync(index) || !files.WriteAt(index, 0, countBytes, 4) || !files.Sync(index))
        return false;
    if (!files.CatalogueChange([&] { return catalogue.WriteQuestionCount(subject, count); }))
        return false;
    // Bookkeeping moves forward only after every write succeeded, so the next slice appends after
    // these bytes. On failure the caller's CutBack restores the sizes from before.
    fileSize += static_cast<std::int64_t>(bytes.size());
    added = count - before;
    return true;
}

// Write failures here are not reported: CutBack is best effort. Each step is tried, and
// existing.size() and before, recorded at load, are the targets.
void SubjectMerge::State::CutBack() {
    // The count first, so that the index never names a question being cut away.
    char countBytes[4];
    PutLE32(countBytes, before);
    {
        RawFile index(paths.indexFile, O_WRONLY | O_CLOEXEC);
        if (index.ok() && index.WriteAt(0, countBytes, 4)) {
            // Truncating to 4 + 4 × before drops the index entries every slice appended.
            if (::ftruncate(index.fd(), 4 + 4 * static_cast<off_t>(before)) == 0)
                ::fsync(index.fd());
        }
    }
    {
        RawFile questions(paths.questionFile, O_WRONLY | O_CLOEXEC);
        if (questions.ok() && ::ftruncate(questions.fd(), static_cast<off_t>(existing.size())) == 0)
            ::fsync(questions.fd());
    }
    catalogue.WriteQuestionCount(subject, before);
    fileSize = static_cast<std::int64_t>(existing.size());
    added = 0;
}

// The default FileWrites is DiskFiles(), per the header; tests can pass another.
SubjectMerge::SubjectMerge(Catalogue& catalogue, int subject, FileWrites& files)
    : state_(std::make_unique<State>(catalogue, subject, files)) {}

SubjectMerge::~SubjectMerge() = default;

bool SubjectMerge::Start(QuestionSet questions) {
    std::string why;
    // An invalid section is refused before the lock is taken or any subject file is read.
    if (!CheckQuestionSection(questions.bytes, questions.starts, why))
        return state_->Refuse(why);
    return StartChecked(std::move(questions));
}

bool SubjectMerge::StartChecked(QuestionSet questions) {
    // The lock is taken before LoadSubject, so the subject is read under the same lock that guards
    // every later slice.
    state_->lock.emplace(state_->catalogue.FilePath(), FileLock::Kind::Exclusive);
    if (!state_->LoadSubject())
        return false;
    state_->incoming = std::move(questions);
    state_->started = true;
    state_->ReleaseWhenDone();
    return true;
}

bool SubjectMerge::Refuse(std::string why) {
    return state_->Refuse(std::move(why));
}

bool SubjectMerge::Step(std::uint32_t maxQuestions) {
    State& s = *state_;
    if (!s.started || s.failed)
        return false;
    std::string bytes;
    std::vector<std::uint32_t> entries;
    // Clamps the slice to the questions left. For example, with checked 4000 of 5000 and
    // maxQuestions 4096, end is 5000.
    const std::uint32_t end =
        s.checked + std::min<std::uint32_t>(maxQuestions, s.incoming.Count() - s.checked);
    std::int64_t at = s.fileSize;
    for (std::uint32_t j = s.checked; j < end; ++j) {
        const std::string_view q = s.incoming.Question(j);
        // Only the subject's questions from before the merge are in the key set, so repeats within
        // the incoming set are each appended.
        if (s.keys.Contains(q))
            continue;
        // The limit is tested on the offset where this question would start. Reaching it undoes
        // every earlier slice too, not just this one.
        if (at > kMaxQuestionOffset) {
            s.CutBack();
            return s.Refuse("La materia no puede crecer más: su archivo de preguntas llegaría a "
                            "2 GB.");
        }
        // Each entry is this question's start offset. It is counted from fileSize plus the bytes
        // already queued in this slice.
        entries.push_back(static_cast<std::uint32_t>(at));
        bytes.append(q);
        at += static_cast<std::int64_t>(q.size());
    }
    // A slice whose questions were all already present writes nothing, yet still advances checked.
    if (!entries.empty() && !s.Append(bytes, entries)) {
        s.CutBack();
        return s.Refuse("No se han podido escribir los archivos de la materia; se han dejado "
                        "como estaban.");
    }
    s.checked = end;
    s.ReleaseWhenDone();
    return true;
}

bool SubjectMerge::Run() {
    // Run loops until every incoming question is checked, 4096 questions per Step; a failed Step
    // ends it with false.
    while (!Done())
        if (!Step(4096))
            return false;
    return !Failed();
}

void SubjectMerge::Cancel() {
    State& s = *state_;
    if (!s.started || s.failed)
        return;
    // CutBack is skipped when nothing was appended, leaving the files untouched. The merge is then
    // marked failed with the cancel message.
    if (s.added > 0)
        s.CutBack();
    s.Refuse("Se ha cancelado.");
}

std::uint32_t SubjectMerge::Total() const {
    return state_->incoming.Count();
}
std::uint32_t SubjectMerge::Checked() const {
    return state_->checked;
}
std::uint32_t SubjectMerge::Added() const {
    return state_->added;
}
bool SubjectMerge::Failed() const {
    return state_->failed;
}
const std::string& SubjectMerge::Error() const {
    return state_->error;
}

} // namespace vexamo
