#pragma once
// What the failed-question and review tests share: a subject's files written by hand in a
// temporary folder, a SQLite store beside them, answer rows made to order, and a fixture of two
// subjects ("Historia" and "Ciencias") ready to draw from.

#include "bank/QuestionRecord.h"
#include "learning/LearningStore.h"
#include "learning/SqliteStore.h"
#include "practice/TestAssembly.h"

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

// A store in a temporary folder and the subjects "Historia" (number 0) and "Ciencias" (1) with
// `count` questions each, their files written from `records`.
class TwoSubjects : public ::testing::Test {
  protected:
    void SetUpSubjects(int count) {
        store = OpenStore(dir.Path());
        ASSERT_NE(store, nullptr);
        for (const char* name : {"Historia", "Ciencias"}) {
            names.push_back(name);
            paths.push_back(
                {dir / name / (std::string(name) + ".txt"), dir / name / "Off_Materia.bin", {}});
            records.push_back(Questions(name, count));
            WriteSubject(paths.back(), records.back());
        }
    }
    std::string Key(int s, int q) const {
        return KeyOf(records[static_cast<std::size_t>(s)][static_cast<std::size_t>(q)]);
    }
    // The (subject number, question number) shown at each position of `plan`.
    static std::vector<std::pair<int, int>> Shown(const TestPlan& plan) {
        std::vector<std::pair<int, int>> slots;
        for (int p = 0; p < plan.length; ++p)
            slots.push_back({plan.AtPosition(p).subjectNumber, plan.AtPosition(p).questionNumber});
        return slots;
    }

    vexamo::testing::TempDir dir;
    std::unique_ptr<LearningStore> store;
    std::vector<std::string> names;
    std::vector<SubjectPaths> paths;
    std::vector<std::vector<QuestionRecord>> records;
    std::vector<AnswerRow> rows; // recorded at the next draw
};

} // namespace vexamo::failedtest
