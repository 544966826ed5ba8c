#pragma once
// Merging questions into an existing subject: every question the subject does not hold yet
// is appended to its question file and index. Two questions are the same when SameQuestion
// says so (their lengths agree and their FoldAsciiUpper forms agree in the first 4096 bytes),
// that is when their question keys agree. Repeats inside the
// incoming set are all added. The existing questions and their asked flags are kept byte for
// byte.
//
// The merge works in slices (Step), so a window can drive it from a timer and stay
// responsive. Each slice appends its new questions, then their index entries, then the index
// count, then the catalogue count: the files agree at every moment. A failed write cuts the
// files and the counts back to where they were before the merge. The catalogue's exclusive
// lock is held from Start to the end of the merge (done, failed or cancelled), so no other
// process writes the subject between two slices or reads it half merged.

#include "bank/FileWrites.h"
#include "bank/QuestionSet.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace vexamo {

class Catalogue;

class SubjectMerge {
  public:
    SubjectMerge(Catalogue& catalogue, int subject, FileWrites& files = DiskFiles());
    ~SubjectMerge();
    SubjectMerge(const SubjectMerge&) = delete;
    SubjectMerge& operator=(const SubjectMerge&) = delete;

    // Checks the questions (CheckQuestionSection), then StartChecked.
    bool Start(QuestionSet questions);
    // Checks the subject (its index count and size must agree with the catalogue) and reads
    // its questions. False with Error() set; nothing is written then.
    // Questions a reader has checked already (a .mtr file read by ReadMtr).
    bool StartChecked(QuestionSet questions);
    // Ends the merge before it started, for a source of questions that could not be read:
    // Error() says `why`. Always false.
    bool Refuse(std::string why);

    // Checks (and appends) up to `maxQuestions` more incoming questions. False when a write
    // failed: the files are cut back, Error() says why, and the merge is over (Failed()).
    bool Step(std::uint32_t maxQuestions);
    // Runs every remaining step.
    bool Run();
    // Gives the merge up: what its steps appended is cut away, the subject is as it was
    // before Start, and the merge is over (Failed()).
    void Cancel();

    std::uint32_t Total() const;   // incoming questions (M)
    std::uint32_t Checked() const; // incoming questions dealt with so far
    std::uint32_t Added() const;   // questions appended so far
    bool Done() const { return Checked() == Total(); }
    bool Failed() const;
    const std::string& Error() const; // UTF-8, one line without leading line feed

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vexamo
