#pragma once
// Learning records for the tests of what goes wrong: one that fails every call (a file gone
// from a network drive, a server that went away), and one that passes every call to a real
// store but refuses its writes while told to (a full disk, a locked file).

#include "learning/LearningStore.h"

#include <string>
#include <utility>

namespace vexamo::testing {

class DeadStore : public LearningStore {
  public:
    DeadStore(std::string error, std::string where)
        : error_(std::move(error)), where_(std::move(where)) {}
    bool Record(std::span<const AnswerRow>) override { return false; }
    bool Rows(const RowQuery&, std::vector<AnswerRow>&) override { return false; }
    bool DeleteUser(std::string_view) override { return false; }
    bool DeleteAll() override { return false; }
    bool RenameUser(std::string_view, std::string_view) override { return false; }
    bool LoadSubjectKeys(std::string_view, SubjectKeys&, bool&) override { return false; }
    bool SaveSubjectKeys(std::string_view, const SubjectKeys&) override { return false; }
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
    bool LoadSubjectKeys(std::string_view s, SubjectKeys& k, bool& f) override {
        return real_.LoadSubjectKeys(s, k, f);
    }
    bool SaveSubjectKeys(std::string_view s, const SubjectKeys& k) override {
        return real_.SaveSubjectKeys(s, k);
    }
    std::string ErrorText() const override { return refuse ? error_ : std::string(); }
    std::string Where() const override { return where_.empty() ? real_.Where() : where_; }

    bool refuse = true;
    int writes = 0;

  private:
    LearningStore& real_;
    std::string error_;
    std::string where_;
};

} // namespace vexamo::testing
