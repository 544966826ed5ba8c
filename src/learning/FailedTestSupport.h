#pragma once
// What the failed-question tests share: a subject's files written by hand in a temporary
// folder, a SQLite store beside them, and answer rows made to order.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"
#include "learning/SqliteStore.h"

#include "../../tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vexamo::failedtest {

// Question q of a subject: "<name> q" with four answers, key letter a.
inline QuestionRecord Question(const std::string& subject, int q) {
    QuestionRecord record;
    record.text = subject + " " + std::to_string(q);
    for (char a : {'a', 'b', 'c', 'd'})
        record.answers.push_back(record.text + " " + a);
    record.key = "a";
    return record;
}

// Writes the subject's question file and index from the records, in order; returns the bytes
// of each record as the key sees them.
inline std::vector<std::string> WriteSubject(const SubjectPaths& paths,
                                             const std::vector<QuestionRecord>& records) {
    std::filesystem::create_directories(paths.questionFile.parent_path());
    std::string file, index(4, '\0');
    std::vector<std::string> bytes;
    testing::PutLE32(index, 0, static_cast<std::uint32_t>(records.size()));
    for (const QuestionRecord& r : records) {
        index.resize(index.size() + 4);
        testing::PutLE32(index, index.size() - 4, static_cast<std::uint32_t>(file.size()));
        bytes.push_back(BuildQuestionRecord(r));
        file += bytes.back();
    }
    testing::WriteBytes(paths.questionFile, file);
    testing::WriteBytes(paths.indexFile, index);
    return bytes;
}

inline std::vector<QuestionRecord> Questions(const std::string& subject, int count) {
    std::vector<QuestionRecord> records;
    for (int q = 0; q < count; ++q)
        records.push_back(Question(subject, q));
    return records;
}

inline std::string KeyOf(const QuestionRecord& record) {
    return KeyText(KeyOfQuestion(BuildQuestionRecord(record)));
}

inline std::unique_ptr<LearningStore> OpenStore(const std::filesystem::path& folder) {
    auto opened = OpenSqliteStore(folder / "Vexamo aprendizaje.sqlite");
    EXPECT_EQ(opened.status, StoreOpenStatus::Ok) << opened.message;
    return std::move(opened.store);
}

inline constexpr std::int64_t kDay = 86'400'000;
// Noon (UTC) of day d after 2026-01-01.
inline std::int64_t Noon(int d) {
    return 1'767'225'600'000 + d * kDay + kDay / 2;
}

// An answer of `user` to the question with `key` in test `test`: chosen 'A' is right.
inline AnswerRow Answer(const std::string& key, char chosen, std::int64_t atMs,
                        const std::string& test, const std::string& subject = "Historia",
                        int number = 0, const std::string& user = "ana") {
    AnswerRow row;
    row.id = NewUuid();
    row.user = user;
    row.questionKey = key;
    row.subject = subject;
    row.questionNumber = number;
    row.testId = test;
    row.right = 'A';
    row.chosen = chosen;
    row.mode = LearningMode::General;
    row.answeredAtMs = atMs;
    return row;
}

} // namespace vexamo::failedtest
