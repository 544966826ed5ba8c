#pragma once
// Learning records for the tests of what goes wrong: one that fails every call (a file gone
// from a network drive, a server that went away), and one that passes every call to a real
// store but refuses its writes while told to (a full disk, a locked file).

#include "learning/LearningStore.h"

#include <string>
#include <utility>

namespace vexamo::testing {

// DeadStore never touches the out-parameters, so callers get back whatever they passed in
// alongside the false result.
class DeadStore : public LearningStore {
  public:
    DeadStore(std::string error, std::string where)
        : error_(std::move(error)), where_(std::move(where)) {}
    bool Record(std::span<const AnswerRow>) override { return false; }
    bool Rows(const RowQuery&, std::vector<AnswerRow>&) override { return false; }
    bool DeleteUser(std::string_view) override { return false; }
    bool DeleteAll() override { return false; }
    bool RenameUser(std::string_view, std::string_view) override { return false; }
    bool FailedCounts(std::string_view, std::span<const std::string>, std::vector<int>&) override {
        return false;
    }
    bool FailedMembers(std::string_view, std::span<const FailedSlot>,
                       std::vector<std::optional<FailedEntry>>&) override {
        return false;
    }
    bool FailedSet(std::string_view, std::vector<FailedEntry>&) override { return false; }
    bool LoadSubjectKeys(std::string_view, SubjectKeys&, bool&) override { return false; }
    bool LoadSubjectStamp(std::string_view, SubjectStamp&, bool&) override { return false; }
    bool FindQuestionNumber(std::string_view, std::string_view,
                            std::optional<std::uint32_t>&) override {
        return false;
    }
    bool SaveKeysOfSubjects(std::span<const NamedSubjectKeys>) override { return false; }
    // Both return the strings given at construction, unchanged on every call.
    std::string ErrorText() const override { return error_; }
    std::string Where() const override { return where_; }

  private:
    std::string error_;
    std::string where_;
};

class WriteRefusingStore : public LearningStore {
  public:
    // `where` empty: the real store's.
    WriteRefusingStore(LearningStore& real, std::string error, std::string where = {})
        : real_(real), error_(std::move(error)), where_(std::move(where)) {}
    bool Record(std::span<const AnswerRow> rows) override {
        ++writes;
        // The count goes up before the refusal check, so refused writes are counted too. For
        // example, two Record calls with refuse true leave writes at 2, and nothing reaches the
        // real store. With refuse false, the real store's result passes through.
        return !refuse && real_.Record(rows);
    }
    bool Rows(const RowQuery& q, std::vector<AnswerRow>& out) override {
        return real_.Rows(q, out);
    }
    bool DeleteUser(std::string_view u) override { return real_.DeleteUser(u); }
    bool DeleteAll() override { return real_.DeleteAll(); }
    bool RenameUser(std::string_view a, std::string_view b) override {
        return real_.RenameUser(a, b);
    }
    bool FailedCounts(std::string_view u, std::span<const std::string> s,
                      std::vector<int>& c) override {
        return real_.FailedCounts(u, s, c);
    }
    bool FailedMembers(std::string_view u, std::span<const FailedSlot> s,
                       std::vector<std::optional<FailedEntry>>& out) override {
        return real_.FailedMembers(u, s, out);
    }
    bool FailedSet(std::string_view u, std::vector<FailedEntry>& out) override {
        return real_.FailedSet(u, out);
    }
    bool LoadSubjectKeys(std::string_view s, SubjectKeys& k, bool& f) override {
        return real_.LoadSubjectKeys(s, k, f);
    }
    bool LoadSubjectStamp(std::string_view s, SubjectStamp& k, bool& f) override {
        return real_.LoadSubjectStamp(s, k, f);
    }
    bool FindQuestionNumber(std::string_view s, std::string_view k,
                            std::optional<std::uint32_t>& n) override {
        return real_.FindQuestionNumber(s, k, n);
    }
    bool SaveKeysOfSubjects(std::span<const NamedSubjectKeys> all) override {
        return real_.SaveKeysOfSubjects(all);
    }
    // While writes are allowed this is empty, even if the real store itself failed, because the
    // real store's ErrorText is never consulted.
    std::string ErrorText() const override { return refuse ? error_ : std::string(); }
    // An empty `where_` falls back to the real store's location, looked up on each call.
    std::string Where() const override { return where_.empty() ? real_.Where() : where_; }

    // Starts true, so a new wrapper refuses writes until the test clears it. Reads, deletes and
    // renames are never affected.
    bool refuse = true;
    int writes = 0;

  private:
    // Only a reference is kept, so the real store must stay alive as long as this wrapper is used.
    LearningStore& real_;
    std::string error_;
    std::string where_;
};

} // namespace vexamo::testing
