#pragma once
// The failed set: the questions a user has to practise again. A question enters it with a wrong
// or blank answer and leaves it once it has been answered right in two tests on two different
// days after that; a wrong or blank answer in between starts it over. Days are UTC days, so the
// rule gives the same answer on every machine that shares the record. Core: no Qt.

#include "learning/LearningStore.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vexamo {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
// Right answers needed, each in its own test and on its own day, to leave the set.
inline constexpr int kRightDaysToLeave = 2;

struct FailedQuestion {
    std::string questionKey;
    std::string subject;           // the subject of its last answer
    std::int32_t questionNumber;   // its number then: where to look for it first
    std::int64_t lastAnsweredAtMs; // its last answer
};

// The failed questions among `rows` (a user's rows, in any order), in the order of their first
// row. Rows are taken in time order; rows of the same time keep their order.
std::vector<FailedQuestion> FailedQuestions(std::span<const AnswerRow> rows);

// The failed-set table as an engine gives it, inside the transaction that changes the rows.
// Texts are Windows-1252.
class FailedSetTable {
  public:
    virtual ~FailedSetTable() = default;
    // The user's rows of one question, in any order (read along the index by question, not
    // the one by time, which would visit every row of the user); all the user's rows in time
    // order (then test, position).
    virtual bool KeyRows(const std::string& user, const std::string& key,
                         std::vector<AnswerRow>& out) = 0;
    virtual bool UserRows(const std::string& user, std::vector<AnswerRow>& out) = 0;
    // The member with `key` (subject and slot), if any.
    virtual bool Member(const std::string& user, const std::string& key,
                        std::optional<FailedEntry>& out) = 0;
    virtual bool MemberCount(const std::string& user, const std::string& subject, int& count) = 0;
    virtual bool Insert(const std::string& user, const FailedEntry& entry) = 0;
    virtual bool Remove(const std::string& user, const std::string& key) = 0;
    virtual bool RemoveUser(const std::string& user) = 0;
    virtual bool MoveSlot(const std::string& user, const std::string& subject, int from,
                          int to) = 0;
    virtual bool SetNumber(const std::string& user, const std::string& key,
                           std::int32_t number) = 0;
};

// Brings the user's entry for `key` in line with its rows: added, moved to the subject of its
// last answer, given its last number, or taken out (the last member of its subject taking its
// slot, so the slots stay 0 .. count-1).
bool UpdateFailedEntry(FailedSetTable& table, const std::string& user, const std::string& key);
// The entries of every (user, question) that `rows` answer, once each, after the rows are
// written in the same transaction.
bool UpdateFailedEntries(FailedSetTable& table, std::span<const AnswerRow> rows);
// The user's whole failed set again, from the user's rows.
bool RebuildFailedSet(FailedSetTable& table, const std::string& user);

} // namespace vexamo
